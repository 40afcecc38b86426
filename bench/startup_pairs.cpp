// startup_pairs: whole runs of two commands timed in turn, A B A B ..., and the ratio A/B
// taken pair by pair, so that the machine's drift between runs does not count.
//
//   startup_pairs OUTPUT PAIRS DIR COMMAND_A -- COMMAND_B
//   startup_pairs OUTPUT bytes DIR COMMAND
//
// Each command runs in DIR with standard input /dev/null and its output on OUTPUT: "null"
// for /dev/null, "pty" for a pseudo-terminal of 80x25 that is read as the command writes.
// Five pairs run first uncounted. Prints the median wall time of A and of B in
// milliseconds and the median of the pairs' ratios: "A_MS B_MS RATIO". With "bytes", runs
// the command once and prints how many bytes it wrote (to a pipe in place of /dev/null).
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Output {
    int fd = -1;     // what the commands write to
    int master = -1; // the pseudo-terminal's other side, drained
};

Output openOutput(const std::string& kind, bool counting) {
    Output out;
    if (kind == "null" && counting) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            out.master = fds[0];
            out.fd = fds[1];
        }
        return out;
    }
    if (kind == "null") {
        out.fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        return out;
    }
    out.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (out.master < 0 || grantpt(out.master) != 0 || unlockpt(out.master) != 0)
        return out;
    out.fd = open(ptsname(out.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(out.fd, TIOCSWINSZ, &ws);
    return out;
}

double runOnce(const std::vector<char*>& argv, const std::string& dir, int output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "startup_pairs: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const auto end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

// Runs the command once and counts what it writes. A terminal adds a carriage return to
// each line feed: those are not the command's.
int countBytes(const Output& out, std::vector<char*> command, const std::string& dir,
               bool terminal) {
    command.push_back(nullptr);
    std::atomic<long> bytes{0};
    std::thread drain([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = read(out.master, buffer, sizeof buffer)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                bytes += !(terminal && buffer[i] == '\r' && i + 1 < n && buffer[i + 1] == '\n');
        }
    });
    runOnce(command, dir, out.fd);
    close(out.fd);
    drain.join();
    std::printf("%ld\n", bytes.load());
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[2], "bytes") == 0) {
        const Output out = openOutput(argv[1], true);
        if (out.fd < 0) {
            std::perror("startup_pairs: output");
            return 1;
        }
        return countBytes(out, std::vector<char*>(argv + 4, argv + argc), argv[3],
                          std::strcmp(argv[1], "pty") == 0);
    }
    std::vector<char*> a, b;
    bool second = false;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0 && !second) {
            second = true;
            continue;
        }
        (second ? b : a).push_back(argv[i]);
    }
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 0;
    if (argc < 7 || a.empty() || b.empty() || pairs < 1) {
        std::fputs("usage: startup_pairs null|pty PAIRS DIR COMMAND_A -- COMMAND_B\n", stderr);
        return 2;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);
    const std::string dir = argv[3];
    const Output out = openOutput(argv[1], false);
    if (out.fd < 0) {
        std::perror("startup_pairs: output");
        return 1;
    }
    std::atomic<bool> done{false};
    std::thread drain;
    if (out.master >= 0) {
        drain = std::thread([&] {
            char buffer[65536];
            while (!done && read(out.master, buffer, sizeof buffer) > 0) {
            }
        });
    }
    std::vector<double> timesA, timesB, ratios;
    for (int i = 0; i < pairs + 5; ++i) {
        const double ta = runOnce(a, dir, out.fd);
        const double tb = runOnce(b, dir, out.fd);
        if (i < 5)
            continue;
        timesA.push_back(ta);
        timesB.push_back(tb);
        ratios.push_back(ta / tb);
    }
    std::printf("%.3f %.3f %.3f\n", median(timesA), median(timesB), median(ratios));
    done = true;
    if (drain.joinable()) {
        // One last byte wakes the reader.
        const ssize_t woken = write(out.fd, "\n", 1);
        (void)woken;
        drain.join();
    }
    return 0;
}
