#include "qemu_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base64_text.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const qemuPath = "/usr/bin/qemu-system-x86_64";

int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool qemuRunning(const Machine& m) {
    return m.pid > 0 && waitpid(m.pid, nullptr, WNOHANG) == 0;
}

// qemu makes its sockets a moment after it starts: tried until the deadline.
int connectUnix(const std::string& path, Clock::time_point deadline, const Machine& m) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    while (msLeft(deadline) > 0 && qemuRunning(m)) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        close(fd);
        usleep(20000);
    }
    return -1;
}

bool sendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The next line from fd (without its end), read into buffer; nothing at the deadline or
// when the other end closes.
std::optional<std::string> readLine(int fd, std::string& buffer, Clock::time_point deadline) {
    for (;;) {
        const size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, msLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Runs scripts/vm-image; its output goes to workDir/image.log.
testing::AssertionResult buildImage(const MachineOptions& o) {
    std::string command = shellQuoted(o.imageScript) + " " + shellQuoted(o.cacheDir) + " " +
                          shellQuoted(o.workDir + "/image");
    for (const std::string& f : o.image.files)
        command += " --file " + shellQuoted(f);
    for (const std::string& t : o.image.terminfo)
        command += " --terminfo " + shellQuoted(t);
    for (const std::string& mod : o.image.modules)
        command += " --module " + shellQuoted(mod);
    if (o.image.utf8Locale)
        command += " --locale";
    if (!o.image.setupScript.empty()) {
        const std::string setup = o.workDir + "/setup.sh";
        std::ofstream(setup) << o.image.setupScript;
        command += " --setup " + shellQuoted(setup);
    }
    const std::string log = o.workDir + "/image.log";
    command += " >" + shellQuoted(log) + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return testing::AssertionFailure() << "scripts/vm-image failed:\n" << text.str();
    }
    return testing::AssertionSuccess();
}

std::vector<std::string> qemuCommand(const MachineOptions& o, const std::string& wavPath) {
    const std::string image = o.workDir + "/image";
    std::vector<std::string> args = {
        qemuPath, "-m", std::to_string(o.memoryMb), "-display", "none", "-nodefaults",
        "-no-user-config", "-vga", "std", "-kernel", image + "/vmlinuz", "-initrd",
        image + "/initramfs.gz", "-append",
        // The kernel's messages go to the second serial port, never to the consoles.
        "console=ttyS1 loglevel=4 panic=-1 " + o.kernelArgs, "-chardev",
        "socket,id=agent,path=" + o.workDir + "/agent.sock,server=on,wait=off", "-serial",
        "chardev:agent", "-serial", "file:" + o.workDir + "/kernel.log", "-qmp",
        "unix:" + o.workDir + "/qmp.sock,server=on,wait=off", "-no-reboot", "-nic", "none"};
    if (!wavPath.empty()) {
        args.insert(args.end(), {"-audiodev", "wav,id=speaker,path=" + wavPath, "-machine",
                                 "pcspk-audiodev=speaker"});
    }
    args.insert(args.end(), o.qemuArgs.begin(), o.qemuArgs.end());
    return args;
}

pid_t spawn(const std::vector<std::string>& args, const std::string& logPath) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    if (log >= 0 && null >= 0) {
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string machineSkipReason() {
    utsname name{};
    if (uname(&name) != 0 || std::string(name.machine) != "x86_64")
        return "the test machine is an amd64 PC under qemu-system-x86_64, and this is not amd64";
    struct Needed {
        const char* path;
        const char* package;
    };
    const Needed needed[] = {{qemuPath, "qemu-system-x86"},
                             {"/bin/busybox", "busybox-static"},
                             {"/sbin/depmod", "kmod"},
                             {"/bin/cpio", "cpio"}};
    for (const Needed& n : needed)
        if (access(n.path, X_OK) != 0)
            return std::string(n.path) + " is not installed (Debian: " + n.package + ")";
    return "";
}

testing::AssertionResult startMachine(Machine& m, const MachineOptions& options) {
    std::filesystem::create_directories(options.workDir);
    std::filesystem::create_directories(options.cacheDir);
    m.workDir = options.workDir;
    if (testing::AssertionResult built = buildImage(options); !built)
        return built;
    m.wavPath = options.recordSpeaker ? options.workDir + "/speaker.wav" : "";
    for (const char* sock : {"/agent.sock", "/qmp.sock"})
        std::filesystem::remove(options.workDir + sock);
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::milliseconds(options.bootTimeoutMs);
    m.pid = spawn(qemuCommand(options, m.wavPath), options.workDir + "/qemu.log");
    m.qmp = connectUnix(options.workDir + "/qmp.sock", deadline, m);
    m.agent = connectUnix(options.workDir + "/agent.sock", deadline, m);
    if (m.qmp < 0 || m.agent < 0)
        return testing::AssertionFailure() << "qemu did not start:\n"
                                           << fileText(options.workDir + "/qemu.log");
    m.qmpBuffer.clear();
    if (!readLine(m.qmp, m.qmpBuffer, deadline) ||
        !qmpCommand(m, R"({"execute": "qmp_capabilities"})"))
        return testing::AssertionFailure() << "QMP did not answer";
    m.agentBuffer.clear();
    for (;;) {
        const std::optional<std::string> line = readLine(m.agent, m.agentBuffer, deadline);
        if (!line)
            return testing::AssertionFailure()
                   << "the guest's agent did not start; the kernel's log:\n"
                   << fileText(options.workDir + "/kernel.log");
        if (*line == "=READY")
            break;
    }
    m.bootSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    return testing::AssertionSuccess();
}

void stopMachine(Machine& m) {
    if (m.pid <= 0)
        return;
    if (m.qmp >= 0)
        qmpCommand(m, R"({"execute": "quit"})");
    // qemu writes the WAV file's sizes as it ends: given time to do so, then ended.
    for (int i = 0; i < 500 && waitpid(m.pid, nullptr, WNOHANG) == 0; ++i)
        usleep(20000);
    if (waitpid(m.pid, nullptr, WNOHANG) == 0) {
        kill(m.pid, SIGKILL);
        waitpid(m.pid, nullptr, 0);
    }
    m.pid = -1;
    for (int* fd : {&m.qmp, &m.agent}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

GuestResult runInGuest(Machine& m, const std::string& script, int timeoutMs) {
    GuestResult result;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (m.agent < 0 || !sendAll(m.agent, toBase64(script) + "\n"))
        return result;
    std::string encoded;
    for (;;) {
        const std::optional<std::string> line = readLine(m.agent, m.agentBuffer, deadline);
        if (!line)
            return result;
        if (line->starts_with("=DONE ")) {
            result.status = std::stoi(line->substr(6));
            break;
        }
        encoded += *line;
    }
    result.output = fromBase64(encoded).value_or("");
    return result;
}

bool writeGuestFile(Machine& m, const std::string& path, const std::string& bytes) {
    // Sent in pieces, so that no command line grows past what the agent's shell reads well.
    constexpr size_t piece = 3000;
    for (size_t at = 0; at == 0 || at < bytes.size(); at += piece) {
        const std::string part = bytes.substr(at, piece);
        const std::string script = "echo " + toBase64(part) + " | base64 -d " +
                                   (at == 0 ? ">" : ">>") + " " + shellQuoted(path);
        if (runInGuest(m, script).status != 0)
            return false;
    }
    return true;
}

std::optional<std::string> readGuestFile(Machine& m, const std::string& path) {
    const GuestResult r = runInGuest(m, "cat " + shellQuoted(path));
    if (r.status != 0)
        return std::nullopt;
    return r.output;
}

std::optional<std::string> qmpCommand(Machine& m, const std::string& json) {
    if (m.qmp < 0 || !sendAll(m.qmp, json + "\n"))
        return std::nullopt;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::optional<std::string> line = readLine(m.qmp, m.qmpBuffer, deadline);
        if (!line)
            return std::nullopt;
        // Events come between commands and their answers; they are not the answer.
        if (line->find("\"return\"") != std::string::npos)
            return line;
        if (line->find("\"error\"") != std::string::npos)
            return std::nullopt;
    }
}

bool pressKeys(Machine& m, const std::vector<std::string>& keys) {
    std::string list;
    for (const std::string& k : keys)
        list += (list.empty() ? "" : ", ") + std::string(R"({"type": "qcode", "data": )") +
                jsonString(k) + "}";
    return qmpCommand(m, R"({"execute": "send-key", "arguments": {"keys": [)" + list + "]}}")
        .has_value();
}

bool screenDump(Machine& m, const std::string& ppmPath) {
    return qmpCommand(m, R"({"execute": "screendump", "arguments": {"filename": )" +
                             jsonString(ppmPath) + "}}")
        .has_value();
}
