// File servers of the tests' own on this machine, sharing one folder on a free loopback port:
// Samba's smbd (SMB 3, guests, the share "game") and NFS-Ganesha (NFS 4.1, the export
// "/game"). Each has a configuration and state of its own in a scratch folder; nothing of the
// system's servers (their configuration, state or ports) is used or touched.
#pragma once

#include <sys/types.h>

#include <string>

struct ShareServer {
    pid_t pid = -1;
    int port = 0;
    std::string folder; // the configuration, the state and the logs
    std::string share;  // the folder shared
};

// Why no such server can be started here; empty when one can (installed, run as root).
std::string smbServerUnavailable();
std::string nfsServerUnavailable();

// Starts the server in a session of its own (smbd signals its whole process group when it
// ends), and waits until it takes connections. `options` are more lines for smbd's [global]
// section. False, with the reason in `why`, when it does not come up within 20 s.
bool startSmbServer(ShareServer& server, const std::string& folder, const std::string& share,
                    const std::string& options, std::string& why);
bool startNfsServer(ShareServer& server, const std::string& folder, const std::string& share,
                    std::string& why);
// Ends the server and every process it started, and waits for them.
void stopShareServer(ShareServer& server);
// What the server said, for a failure message.
std::string shareServerLog(const ShareServer& server);
