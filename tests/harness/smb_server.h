// A Samba server of the tests' own on this machine: smbd with a configuration and state of
// its own in a scratch folder, listening on a free loopback port, sharing one folder to guests
// as "game". Nothing of the system's Samba (its configuration, its state, its port 445) is
// used or touched.
#pragma once

#include <string>
#include <sys/types.h>

struct SmbServer {
    pid_t pid = -1;
    int port = 0;
    std::string folder; // the configuration, the state and the logs
    std::string share;  // the folder shared as "game"
};

// Why no server can be started here; empty when one can (smbd installed, run as root).
std::string smbServerUnavailable();

// Starts smbd in a session of its own (it signals its whole process group when it ends), and
// waits until it takes connections. `options` are more lines for its [global] section.
// False, with the reason in `why`, when it does not come up within 20 s.
bool startSmbServer(SmbServer& server, const std::string& folder, const std::string& share,
                    const std::string& options, std::string& why);
// Ends the server and every process it started, and waits for them.
void stopSmbServer(SmbServer& server);
// The server's logs, for a failure message.
std::string smbServerLog(const SmbServer& server);
