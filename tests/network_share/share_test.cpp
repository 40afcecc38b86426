// The game folder on an SMB share, reached as a keeper's two nodes would: this machine's smbd
// serves a scratch folder on a loopback port, and a PC under qemu (user networking, the host
// at 10.0.2.2) mounts it twice with nosharesock, two SMB 3 clients: node A on /a, where the
// programs run, and node B on /b, where share_peer makes the game's moves and lock_holder
// holds its lock. Each case has a
// folder of its own on the share, so that neither client holds anything of another case's.
// What the server holds is read on this machine, from the shared folder itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pty_harness.h"
#include "raider_fixture.h"
#include "scratch_dir.h"
#include "smb_server.h"
#include "vm_options.h"

namespace {

namespace fs = std::filesystem;

Machine machine;
SmbServer server;
// The same folder served again, Samba taking the system's leases (kernel oplocks): node K.
SmbServer kernelOplocksServer;
std::string skipReason;

constexpr size_t slotStart = 70, slotEnd = 140;

// Three raiders and a tail, letters behind the names, so that a byte changed outside slot 1
// shows.
std::string initialBytes() {
    return recordBytes(Raider{.name = "Slot Nought", .location = 1}, Tails::letters) +
           recordBytes(Raider{.name = "Ravager Of The Old Rim",
                              .ship = "Rustbucket",
                              .location = 321,
                              .fighters = 40,
                              .attitude = 5},
                       Tails::letters) +
           recordBytes(Raider{.name = "Third In Line", .location = 12}, Tails::letters) +
           "9 tail bytes";
}

// The game's record for slot 1 (share_moves.h): the name, then location 7.
std::string gameRecord() {
    std::string r(70, '\0');
    r.replace(0, 14, "\x0dNode B Raider");
    r[52] = 7;
    return r;
}

std::string outsideSlotOne(const std::string& bytes) {
    return bytes.substr(0, slotStart) + bytes.substr(slotEnd);
}

bool holdsNewRaider(const std::string& bytes) {
    return bytes.substr(slotStart, 17) == "\x10Kaldo The Hunter";
}

std::string hexOf(const std::string& bytes) {
    std::string hex;
    char two[3];
    for (const char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        hex += two;
    }
    return hex;
}

// Node A's and node B's mounts, and node K's of the second server: guest access, SMB 3.1.1,
// a session each.
std::string mountScript(int port, int kernelOplocksPort) {
    const auto mount = [](const char* on, int at) {
        return std::string("mkdir -p ") + on + " && mount -t cifs //10.0.2.2/game " + on +
               " -o ip=10.0.2.2,port=" + std::to_string(at) +
               ",username=guest,password=,vers=3.1.1,nosharesock,noperm";
    };
    return mount("/a", port) + " && " + mount("/b", port) + " && " + mount("/k", kernelOplocksPort);
}

// A program on the server itself holding slot 1 with a lock of its own (lock_holder: an open
// file description's write lock on bytes 70 to 139), until the ServerLock goes.
struct ServerLock {
    explicit ServerLock(const std::string& file) {
        int out[2];
        if (pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            const std::string tool = toolPath("lock_holder");
            execl(tool.c_str(), tool.c_str(), file.c_str(), "ofd", "slot1", "300",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char said[7] = {};
        locked = pid > 0 && read(out[0], said, 6) == 6 && std::string(said) == "locked";
        close(out[0]);
    }
    ~ServerLock() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

    pid_t pid = -1;
    bool locked = false;
};

class NetworkShare : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        skipReason = machineSkipReason();
        if (skipReason.empty() && !smbServerUnavailable().empty())
            skipReason = "no SMB server: " + smbServerUnavailable();
        if (!skipReason.empty())
            return;
        MachineOptions o = consoleVmOptions();
        const std::string served = o.workDir + "/server";
        std::error_code ignored;
        fs::remove_all(served, ignored);
        fs::create_directories(served + "/share");
        std::string why;
        ASSERT_TRUE(startSmbServer(server, served, served + "/share", "", why)) << why;
        fs::remove_all(served + "-kernel-oplocks", ignored);
        ASSERT_TRUE(startSmbServer(kernelOplocksServer, served + "-kernel-oplocks",
                                   served + "/share", "  kernel oplocks = yes\n", why))
            << why;
        o.image.files = {programPath("creator") + ":/bin/creator",
                         programPath("viewer") + ":/bin/viewer",
                         toolPath("share_peer") + ":/bin/share_peer",
                         toolPath("lock_holder") + ":/bin/lock_holder",
                         toolPath("share_creator") + ":/bin/share_creator"};
        // The SMB client, the ciphers and hashes SMB 3.1.1 signs and seals with (found by
        // name, so no module names them), and the network card.
        o.image.modules = {"cifs", "cmac", "sha512_generic", "ghash_generic", "ctr", "gcm",
                           "ccm",  "ecb",  "aead",           "nls_utf8",      "md4", "e1000"};
        o.image.setupScript = "ip link set lo up\n"
                              "ip link set eth0 up\n"
                              "ip addr add 10.0.2.15/24 dev eth0\n"
                              "ip route add default via 10.0.2.2\n";
        o.qemuArgs = {"-nic", "user,model=e1000"};
        o.memoryMb = 512;
        ASSERT_TRUE(startMachine(machine, o));
        const GuestResult mounted =
            runInGuest(machine, mountScript(server.port, kernelOplocksServer.port));
        ASSERT_EQ(mounted.status, 0)
            << mounted.output << runInGuest(machine, "dmesg | tail -n 20").output;
        std::printf("network-share: boot %.1f s\n", machine.bootSeconds);
    }
    static void TearDownTestSuite() {
        stopMachine(machine);
        stopSmbServer(server);
        stopSmbServer(kernelOplocksServer);
    }

    void SetUp() override {
        if (!skipReason.empty())
            GTEST_SKIP() << "no test machine here: " << skipReason;
        ASSERT_GT(machine.pid, 0) << "the machine did not start";
        folder = testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(server.share + "/" + folder);
        writeFileBytes(hostFile(), initialBytes());
    }
    void TearDown() override {
        if (!skipReason.empty() || machine.pid <= 0)
            return;
        runInGuest(machine, "[ ! -f /tmp/lock.pid ] || { kill $(cat /tmp/lock.pid); "
                            "rm /tmp/lock.pid; sleep 0.5; }");
    }

    std::string hostFile() const { return server.share + "/" + folder + "/VORNAKIL.DAT"; }
    std::string hostBytes() const { return readFileBytes(hostFile()).value_or(""); }
    std::string onNodeB() const { return "/b/" + folder + "/VORNAKIL.DAT"; }
    // Runs in the case's folder on node A (or another node's mount).
    GuestResult onNodeA(const std::string& command, const std::string& node = "/a") {
        return runInGuest(machine, "cd " + node + "/" + folder + " && " + command);
    }
    // Node B's write lock on slot 1, held until the case ends.
    void lockOnNodeB() {
        const GuestResult r = runInGuest(
            machine, "lock_holder " + onNodeB() +
                         " ofd slot1 300 >/tmp/lock.out 2>&1 & echo $! >/tmp/lock.pid; "
                         "for i in $(seq 100); do grep -q locked /tmp/lock.out && break; "
                         "sleep 0.1; done; cat /tmp/lock.out");
        ASSERT_EQ(r.output, "locked\n");
    }

    std::string folder;
};

TEST_F(NetworkShare, ANodeBLockOnSlotOneRefusesNodeAsReadsThere) {
    lockOnNodeB();
    // What the programs meet: the read refused with EACCES, as the cifs client answers for a
    // range another client locks.
    EXPECT_EQ(runInGuest(machine, "share_peer probe /a/" + folder + "/VORNAKIL.DAT").output,
              "read errno 13\nwrite not tried\n");
}

TEST_F(NetworkShare, ANodeBLockKeepsTheCreatorOutWithTheFileUnchanged) {
    lockOnNodeB();
    const GuestResult r = onNodeA("creator");
    EXPECT_EQ(r.status, 200) << r.output;
    EXPECT_NE(r.output.find("Slot 1 is still in use by another program: nothing written"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(hostBytes(), initialBytes());
}

TEST_F(NetworkShare, ANodeBLockShowsTheSlotInUseInTheViewerWithNoValues) {
    lockOnNodeB();
    const GuestResult r = onNodeA("viewer");
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* row :
         {"\n      Vornakil Record No. 1 of 2\n",
          "\n    Vornakil Name.. :  <In use by another program>\n", "\n    Ship's Name.... :\n",
          "\n    Location....... :\n", "\n    Fighters....... :\n", "\n    Attitude....... :\n"})
        EXPECT_NE(r.output.find(row), std::string::npos) << "no row" << row << "in:\n" << r.output;
}

TEST_F(NetworkShare, WithoutALockNodeBReadsTheRaiderAtOnceAndNothingElseChanged) {
    const GuestResult r = onNodeA("creator");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string held = hostBytes();
    EXPECT_TRUE(holdsNewRaider(held)) << hexOf(held.substr(slotStart, 70));
    EXPECT_EQ(held.size(), initialBytes().size());
    EXPECT_EQ(outsideSlotOne(held), outsideSlotOne(initialBytes()));
    EXPECT_EQ(runInGuest(machine, "share_peer read " + onNodeB()).output, hexOf(held) + "\n");
}

// The creator holds slot 1's lock through its write, sync and read-back: on a share the
// server enforces it, and the game's write is refused rather than lost under the raider.
TEST_F(NetworkShare, NodeBsWriteInPlaceDuringTheSyncIsRefusedByTheCreatorsLock) {
    const GuestResult r = onNodeA("share_creator write " + onNodeB());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.output.ends_with("\nmove failed\n")) << r.output;
    const std::string held = hostBytes();
    EXPECT_TRUE(holdsNewRaider(held)) << hexOf(held.substr(slotStart, 70));
    EXPECT_EQ(outsideSlotOne(held), outsideSlotOne(initialBytes()));
}

// The game saves a new file over the name while the raider goes to disk: the raider is in a
// file that has no name left, and the run must not end as if it were written.
TEST_F(NetworkShare, NodeBsSaveByRenameDuringTheSyncEndsWith201) {
    const GuestResult r = onNodeA("share_creator save " + onNodeB());
    EXPECT_TRUE(r.output.ends_with("\nmoved\n")) << r.output;
    EXPECT_EQ(r.status, 201) << r.output;
    std::string saved = initialBytes();
    saved.replace(slotStart, 70, gameRecord());
    EXPECT_EQ(hostBytes(), saved) << "the game's file is left as it is";
}

// A program on the server itself locks slot 1. Under Samba's default a lone client gets a
// lease on the file and keeps its byte-range locks to itself, so the program's lock goes
// unseen (the creator writes through it). Where Samba takes the system's leases for its own
// (kernel oplocks = yes), a file that a program on the server holds open for writing gets no
// lease: the client's lock goes to the server, which meets the program's lock, and the
// creator waits and ends with 200.
TEST_F(NetworkShare, AServerProgramsLockGoesUnseenByALoneClientUnderSambasDefault) {
    const ServerLock held(hostFile());
    ASSERT_TRUE(held.locked);
    const GuestResult r = onNodeA("creator");
    EXPECT_NE(r.status, 200) << r.output;
    EXPECT_EQ(r.output.find("waiting"), std::string::npos) << r.output;
}

TEST_F(NetworkShare, AServerProgramsLockKeepsTheCreatorOutWhereSambaTakesKernelOplocks) {
    const ServerLock held(hostFile());
    ASSERT_TRUE(held.locked);
    const GuestResult r = onNodeA("creator", "/k");
    EXPECT_EQ(r.status, 200) << r.output;
    EXPECT_NE(r.output.find("Slot 1 is still in use by another program: nothing written"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(hostBytes(), initialBytes());
}

} // namespace
