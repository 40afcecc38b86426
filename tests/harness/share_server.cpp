#include "share_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* smbdPath = "/usr/sbin/smbd";
constexpr const char* ganeshaPath = "/usr/bin/ganesha.nfsd";
constexpr const char* ganeshaPlugins = "/usr/lib/x86_64-linux-gnu/ganesha";

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port nobody listens on now: the system's pick for a socket bound to port 0.
int freeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t size = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        close(s);
    return port;
}

bool takesConnections(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback(port);
    const bool ok = s >= 0 && connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0)
        close(s);
    return ok;
}

// Every folder smbd keeps something in is the server's own; guests are root on the share, so
// that what the tests' programs make there is theirs to read and change.
std::string smbConfiguration(const std::string& folder, const std::string& share, int port,
                             const std::string& options) {
    std::ostringstream c;
    c << "[global]\n"
      << "  server role = standalone server\n"
      << "  smb ports = " << port << "\n"
      << "  interfaces = 127.0.0.1\n"
      << "  bind interfaces only = yes\n"
      << "  map to guest = Bad User\n"
      << "  server min protocol = SMB3\n"
      << "  disable netbios = yes\n"
      << "  load printers = no\n"
      << "  printcap name = /dev/null\n"
      << "  disable spoolss = yes\n";
    for (const char* dir : {"pid directory", "lock directory", "state directory", "cache directory",
                            "private dir", "ncalrpc dir", "binddns dir"})
        c << "  " << dir << " = " << folder << "/state\n";
    c << "  log file = " << folder << "/log.%m\n"
      << options << "[game]\n"
      << "  path = " << share << "\n"
      << "  guest ok = yes\n"
      << "  read only = no\n"
      << "  force user = root\n";
    return c.str();
}

// NFS 4.1 over TCP alone, no lock manager or quota service of NFS 3, no grace period to
// wait out at the start, root as root; its state of clients in the folder.
std::string nfsConfiguration(const std::string& folder, const std::string& share, int port) {
    std::ostringstream c;
    c << "NFS_CORE_PARAM {\n"
      << "  NFS_Port = " << port << ";\n"
      << "  Bind_addr = 127.0.0.1;\n"
      << "  Protocols = 4;\n"
      << "  Enable_NLM = false;\n"
      << "  Enable_RQUOTA = false;\n"
      << "  Plugins_Dir = \"" << ganeshaPlugins << "\";\n"
      << "}\n"
      << "NFS_KRB5 { Active_krb5 = false; }\n"
      << "NFSV4 {\n"
      << "  Graceless = true;\n"
      << "  RecoveryBackend = fs;\n"
      << "  RecoveryRoot = \"" << folder << "/state\";\n"
      << "}\n"
      << "EXPORT {\n"
      << "  Export_Id = 1;\n"
      << "  Path = \"" << share << "\";\n"
      << "  Pseudo = \"/game\";\n"
      << "  Access_Type = RW;\n"
      << "  Squash = No_Root_Squash;\n"
      << "  SecType = sys;\n"
      << "  Protocols = 4;\n"
      << "  Transports = TCP;\n"
      << "  FSAL { Name = VFS; }\n"
      << "}\n";
    return c.str();
}

bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Starts the server's command in a session of its own, its output into the folder, and waits
// for its port.
bool startServer(ShareServer& server, const std::vector<std::string>& command, std::string& why) {
    const std::string out = server.folder + "/server.out";
    const pid_t pid = fork();
    if (pid == 0) {
        // A session of its own: when smbd ends it signals its process group, which must not
        // be the test's.
        setsid();
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
            _exit(126);
        std::vector<char*> words;
        for (const std::string& w : command)
            words.push_back(const_cast<char*>(w.c_str()));
        words.push_back(nullptr);
        execv(words[0], words.data());
        _exit(127);
    }
    if (pid < 0) {
        why = "fork failed";
        return false;
    }
    server.pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!takesConnections(server.port)) {
        if (exited(pid)) {
            server.pid = -1;
            why = command[0] + " ended at once: " + shareServerLog(server);
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            why = command[0] + " takes no connections after 20 s: " + shareServerLog(server);
            stopShareServer(server);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The folders and the port; false, with the reason, when no port is free.
bool prepare(ShareServer& server, const std::string& folder, const std::string& share,
             std::string& why) {
    server.folder = folder;
    server.share = share;
    std::error_code ignored;
    fs::create_directories(folder + "/state", ignored);
    server.port = freeLoopbackPort();
    if (server.port == 0)
        why = "no free loopback port";
    return server.port != 0;
}

} // namespace

std::string smbServerUnavailable() {
    if (access(smbdPath, X_OK) != 0)
        return "smbd is not installed (Debian package samba)";
    if (geteuid() != 0)
        return "smbd serves a share only when started as root";
    return "";
}

std::string nfsServerUnavailable() {
    if (access(ganeshaPath, X_OK) != 0 || access(ganeshaPlugins, F_OK) != 0)
        return "NFS-Ganesha is not installed (Debian packages nfs-ganesha, nfs-ganesha-vfs)";
    if (geteuid() != 0)
        return "NFS-Ganesha serves a folder only when started as root";
    return "";
}

bool startSmbServer(ShareServer& server, const std::string& folder, const std::string& share,
                    const std::string& options, std::string& why) {
    if (!prepare(server, folder, share, why))
        return false;
    const std::string conf = folder + "/smb.conf";
    std::ofstream(conf) << smbConfiguration(folder, share, server.port, options);
    return startServer(server,
                       {smbdPath, "--foreground", "--no-process-group", "--debug-stdout",
                        "--debuglevel=1", "--configfile", conf},
                       why);
}

bool startNfsServer(ShareServer& server, const std::string& folder, const std::string& share,
                    std::string& why) {
    if (!prepare(server, folder, share, why))
        return false;
    const std::string conf = folder + "/ganesha.conf";
    std::ofstream(conf) << nfsConfiguration(folder, share, server.port);
    return startServer(server,
                       {ganeshaPath, "-F", "-f", conf, "-L", folder + "/ganesha.log", "-p",
                        folder + "/ganesha.pid"},
                       why);
}

void stopShareServer(ShareServer& server) {
    if (server.pid <= 0)
        return;
    kill(-server.pid, SIGTERM);
    // The group is gone once its last process is: smbd's children end with it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (kill(-server.pid, 0) == 0 || errno != ESRCH) {
        exited(server.pid);
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-server.pid, SIGKILL);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int status = 0;
    waitpid(server.pid, &status, 0);
    server.pid = -1;
}

std::string shareServerLog(const ShareServer& server) {
    std::ifstream in(server.folder + "/server.out");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
