// The game folder on a network share, reached as a keeper's two nodes would: this machine's
// smbd and NFS-Ganesha serve one scratch folder on loopback ports, and a PC under qemu (user
// networking, the host at 10.0.2.2) mounts each twice as two clients: over SMB 3.1.1 with
// nosharesock, node A on /a and node B on /b; over NFS 4.1 with nosharecache, /na and /nb.
// The programs run on node A; node B's moves are share_peer's, its lock lock_holder's. Each
// case has a folder of its own on the share, so that no client holds anything of another
// case's. What the server holds is read on this machine, from the shared folder itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "raider_fixture.h"
#include "scratch_dir.h"
#include "share_server.h"
#include "vm_options.h"

namespace {

namespace fs = std::filesystem;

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

// The machine and the servers, once for the whole program.
struct Shares {
    Machine machine;
    ShareServer smb, nfs;
    // The same folder served again, Samba taking the system's leases (kernel oplocks): /k.
    ShareServer kernelOplocksSmb;
    std::string noMachine, noSmb, noNfs; // why none can run here (a skip), or empty
    // Why what should have run did not (a failure), or empty.
    std::string machineFailed, smbFailed, nfsFailed;
    std::string served; // the folder shared
};
Shares shares;

std::string cifsMount(const char* on, int port) {
    return std::string("mkdir -p ") + on + " && mount -t cifs //10.0.2.2/game " + on +
           " -o ip=10.0.2.2,port=" + std::to_string(port) +
           ",username=guest,password=,vers=3.1.1,nosharesock,noperm";
}

std::string nfsMount(const char* on, int port) {
    return std::string("mkdir -p ") + on + " && mount -t nfs4 10.0.2.2:/game " + on +
           " -o vers=4.1,port=" + std::to_string(port) +
           ",addr=10.0.2.2,clientaddr=10.0.2.15,nosharecache";
}

class SharesEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        Shares& s = shares;
        s.noMachine = machineSkipReason();
        if (!s.noMachine.empty())
            return;
        MachineOptions o = consoleVmOptions();
        s.served = o.workDir + "/served";
        std::error_code ignored;
        fs::remove_all(o.workDir + "/servers", ignored);
        fs::remove_all(s.served, ignored);
        fs::create_directories(s.served);
        std::string why;
        s.noSmb = smbServerUnavailable();
        if (s.noSmb.empty() &&
            (!startSmbServer(s.smb, o.workDir + "/servers/smb", s.served, "", why) ||
             !startSmbServer(s.kernelOplocksSmb, o.workDir + "/servers/smb-kernel-oplocks",
                             s.served, "  kernel oplocks = yes\n", why)))
            s.smbFailed = "smbd did not start: " + why;
        s.noNfs = nfsServerUnavailable();
        if (s.noNfs.empty() && !startNfsServer(s.nfs, o.workDir + "/servers/nfs", s.served, why))
            s.nfsFailed = "NFS-Ganesha did not start: " + why;
        o.image.files = {programPath("creator") + ":/bin/creator",
                         programPath("viewer") + ":/bin/viewer",
                         toolPath("share_peer") + ":/bin/share_peer",
                         toolPath("lock_holder") + ":/bin/lock_holder",
                         toolPath("share_creator") + ":/bin/share_creator"};
        // The SMB and NFS 4 clients, the ciphers and hashes SMB 3.1.1 signs and seals with
        // (found by name, so no module names them), and the network card.
        o.image.modules = {"cifs", "cmac", "sha512_generic", "ghash_generic", "ctr",   "gcm",
                           "ccm",  "ecb",  "aead",           "nls_utf8",      "nfsv4", "e1000"};
        o.image.setupScript = "ip link set lo up\n"
                              "ip link set eth0 up\n"
                              "ip addr add 10.0.2.15/24 dev eth0\n"
                              "ip route add default via 10.0.2.2\n";
        o.qemuArgs = {"-nic", "user,model=e1000"};
        o.memoryMb = 512;
        const testing::AssertionResult started = startMachine(s.machine, o);
        if (!started) {
            s.machineFailed = std::string("the machine did not start: ") + started.message();
            return;
        }
        std::printf("network-share: boot %.1f s\n", s.machine.bootSeconds);
        const auto mountAll = [&](std::string& reason, const std::string& script) {
            const GuestResult r = runInGuest(s.machine, script);
            if (reason.empty() && r.status != 0)
                reason = "the mounts failed: " + r.output +
                         runInGuest(s.machine, "dmesg | tail -n 20").output;
        };
        if (s.noSmb.empty())
            mountAll(s.smbFailed, cifsMount("/a", s.smb.port) + " && " +
                                      cifsMount("/b", s.smb.port) + " && " +
                                      cifsMount("/k", s.kernelOplocksSmb.port));
        if (s.noNfs.empty())
            mountAll(s.nfsFailed,
                     nfsMount("/na", s.nfs.port) + " && " + nfsMount("/nb", s.nfs.port));
    }
    void TearDown() override {
        stopMachine(shares.machine);
        stopShareServer(shares.smb);
        stopShareServer(shares.kernelOplocksSmb);
        stopShareServer(shares.nfs);
    }
};
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new SharesEnvironment);

// How a share takes its clients' byte-range locks: SMB servers enforce them on every read and
// write, NFS servers leave them to the programs that take them.
struct Protocol {
    const char* name;
    const char* nodeA;
    const char* nodeB;
    bool locksEnforced;
    std::string Shares::*unavailable;
    std::string Shares::*failed;
};

const Protocol smb{"smb", "/a", "/b", true, &Shares::noSmb, &Shares::smbFailed};
const Protocol nfs{"nfs", "/na", "/nb", false, &Shares::noNfs, &Shares::nfsFailed};

void PrintTo(const Protocol& p, std::ostream* os) {
    *os << p.name;
}

// A case's folder on the share, with the data file in it.
class ShareCase : public testing::Test {
  protected:
    void onShare(const Protocol& p) {
        protocol = p;
        // Only a missing machine skips the whole program (ctest's skip); a missing server
        // skips its cases alone.
        if (!shares.noMachine.empty())
            GTEST_SKIP() << "no test machine here: " << shares.noMachine;
        if (!(shares.*p.unavailable).empty())
            GTEST_SKIP() << "no " << p.name << " server here: " << shares.*p.unavailable;
        ASSERT_EQ(shares.machineFailed, "");
        ASSERT_EQ(shares.*p.failed, "");
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : folder)
            c = c == '/' ? '.' : c;
        fs::create_directories(shares.served + "/" + folder);
        writeFileBytes(hostFile(), initialBytes());
    }
    void TearDown() override {
        if (!folder.empty())
            runInGuest(shares.machine, "[ ! -f /tmp/lock.pid ] || { kill $(cat /tmp/lock.pid); "
                                       "rm /tmp/lock.pid; sleep 0.5; }");
    }

    std::string hostFile() const { return shares.served + "/" + folder + "/VORNAKIL.DAT"; }
    std::string hostBytes() const { return readFileBytes(hostFile()).value_or(""); }
    std::string onNodeB() const { return protocol.nodeB + ("/" + folder) + "/VORNAKIL.DAT"; }
    // Runs in the case's folder on node A (or another mount of the share).
    GuestResult onNodeA(const std::string& command, const char* node = nullptr) {
        return runInGuest(shares.machine, std::string("cd ") + (node ? node : protocol.nodeA) +
                                              "/" + folder + " && " + command);
    }
    // Node B's write lock on slot 1, held until the case ends.
    void lockOnNodeB() {
        const GuestResult r = runInGuest(
            shares.machine, "lock_holder " + onNodeB() +
                                " ofd slot1 300 >/tmp/lock.out 2>&1 & echo $! >/tmp/lock.pid; "
                                "for i in $(seq 100); do grep -q locked /tmp/lock.out && break; "
                                "sleep 0.1; done; cat /tmp/lock.out");
        ASSERT_EQ(r.output, "locked\n");
    }

    Protocol protocol = smb;
    std::string folder;
};

class OnShare : public ShareCase, public testing::WithParamInterface<Protocol> {
  protected:
    void SetUp() override { onShare(GetParam()); }
};

TEST_P(OnShare, ANodeBLockOnSlotOneRefusesNodeAsReadsOnlyWhereTheServerEnforcesLocks) {
    lockOnNodeB();
    // Refused with EACCES, as the cifs client answers for a range another client locks.
    EXPECT_EQ(runInGuest(shares.machine, "share_peer probe " + std::string(protocol.nodeA) + "/" +
                                             folder + "/VORNAKIL.DAT")
                  .output,
              protocol.locksEnforced ? "read errno 13\nwrite not tried\n" : "read 70\nwrite 70\n");
}

TEST_P(OnShare, ANodeBLockKeepsTheCreatorOutWithTheFileUnchanged) {
    lockOnNodeB();
    const GuestResult r = onNodeA("creator");
    EXPECT_EQ(r.status, 200) << r.output;
    EXPECT_NE(r.output.find("Slot 1 is still in use by another program: nothing written"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(hostBytes(), initialBytes());
}

// Where the server refuses the read, the page says the slot is in use and shows no values;
// where it does not, the viewer reads the slot unlocked after its half-second wait.
TEST_P(OnShare, ANodeBLockShowsTheSlotInUseWhereTheServerRefusesTheRead) {
    lockOnNodeB();
    const GuestResult r = onNodeA("viewer");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> rows =
        protocol.locksEnforced
            ? std::vector<std::string>{"\n    Vornakil Name.. :  <In use by another program>\n",
                                       "\n    Ship's Name.... :\n", "\n    Location....... :\n",
                                       "\n    Fighters....... :\n", "\n    Attitude....... :\n"}
            : std::vector<std::string>{"\n    Vornakil Name.. : Ravager Of The Old Rim\n",
                                       "\n    Location....... : 321\n"};
    EXPECT_NE(r.output.find("\n      Vornakil Record No. 1 of 2\n"), std::string::npos) << r.output;
    for (const std::string& row : rows)
        EXPECT_NE(r.output.find(row), std::string::npos) << "no row" << row << "in:\n" << r.output;
}

TEST_P(OnShare, WithoutALockNodeBReadsTheRaiderAtOnceAndNothingElseChanged) {
    const GuestResult r = onNodeA("creator");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string held = hostBytes();
    EXPECT_TRUE(holdsNewRaider(held)) << hexOf(held.substr(slotStart, 70));
    EXPECT_EQ(held.size(), initialBytes().size());
    EXPECT_EQ(outsideSlotOne(held), outsideSlotOne(initialBytes()));
    EXPECT_EQ(runInGuest(shares.machine, "share_peer read " + onNodeB()).output,
              hexOf(held) + "\n");
}

// The creator holds slot 1's lock through its write, sync and read-back. Where the server
// enforces it the game's write is refused; where not, the game's write and the creator's race
// to the server, and a run that ends with 0 has its raider there all the same.
TEST_P(OnShare, NodeBsWriteInPlaceDuringTheSyncNeverPassesForTheRaidersWrite) {
    const GuestResult r = onNodeA("share_creator write " + onNodeB());
    EXPECT_TRUE(r.output.ends_with(protocol.locksEnforced ? "\nmove failed\n" : "\nmoved\n"))
        << r.output;
    const std::string held = hostBytes();
    if (r.status == 0)
        EXPECT_TRUE(holdsNewRaider(held)) << hexOf(held.substr(slotStart, 70));
    else
        EXPECT_EQ(r.status, 201) << r.output;
    EXPECT_EQ(outsideSlotOne(held), outsideSlotOne(initialBytes()));
}

// The game saves a new file over the name while the raider goes to disk: the raider is in a
// file that has no name left, and the run must not end as if it were written.
TEST_P(OnShare, NodeBsSaveByRenameDuringTheSyncEndsWith201) {
    const GuestResult r = onNodeA("share_creator save " + onNodeB());
    EXPECT_TRUE(r.output.ends_with("\nmoved\n")) << r.output;
    EXPECT_EQ(r.status, 201) << r.output;
    std::string saved = initialBytes();
    saved.replace(slotStart, 70, gameRecord());
    EXPECT_EQ(hostBytes(), saved) << "the game's file is left as it is";
}

INSTANTIATE_TEST_SUITE_P(Protocols, OnShare, testing::Values(smb, nfs),
                         [](const testing::TestParamInfo<Protocol>& p) { return p.param.name; });

class SambaSettings : public ShareCase {
  protected:
    void SetUp() override { onShare(smb); }
};

// A program on the server itself locks slot 1. Under Samba's default a lone client gets a
// lease on the file and keeps its byte-range locks to itself, so the program's lock goes
// unseen (the creator writes through it). Where Samba takes the system's leases for its own
// (kernel oplocks = yes), a file that a program on the server holds open for writing gets no
// lease: the client's lock goes to the server, which meets the program's lock, and the
// creator waits and ends with 200.
TEST_F(SambaSettings, AServerProgramsLockGoesUnseenByALoneClientUnderSambasDefault) {
    const ServerLock held(hostFile());
    ASSERT_TRUE(held.locked);
    const GuestResult r = onNodeA("creator");
    EXPECT_NE(r.status, 200) << r.output;
    EXPECT_EQ(r.output.find("waiting"), std::string::npos) << r.output;
}

TEST_F(SambaSettings, AServerProgramsLockKeepsTheCreatorOutWhereSambaTakesKernelOplocks) {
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
