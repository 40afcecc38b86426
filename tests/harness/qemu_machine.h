// A small PC under qemu-system-x86_64 for tests at a real Linux console: Debian's kernel,
// an initramfs made by scripts/vm-image, no disk, no network unless asked, no display but
// the VGA card's memory. Commands run in the guest through an agent on its first serial
// port; keys go in as PC scan codes and screen dumps come out through QMP; the PC speaker
// can be recorded to a WAV file.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// What goes into the initramfs besides busybox, the init and the agent.
struct MachineImage {
    std::vector<std::string> files;    // "HOST" or "HOST:GUEST"; ELF files bring their libraries
    std::vector<std::string> terminfo; // entry names: "linux"
    std::vector<std::string> modules;  // kernel modules, loaded at boot with what they need
    bool utf8Locale = false;           // C.UTF-8
    std::string setupScript;           // shell text the init runs before serving commands
};

struct MachineOptions {
    std::string imageScript; // scripts/vm-image of the source tree
    std::string cacheDir;    // where the kernel package is kept between runs
    std::string workDir;     // the image, sockets, logs and recordings of this machine
    MachineImage image;
    std::vector<std::string> qemuArgs; // added to qemu's own: "-nic", "user"
    std::string kernelArgs;            // added to the kernel's command line
    bool recordSpeaker = false;        // the PC speaker into workDir/speaker.wav
    int memoryMb = 256;
    int bootTimeoutMs = 180000;
};

struct Machine {
    pid_t pid = -1;
    int qmp = -1;
    int agent = -1;
    std::string workDir;
    std::string wavPath;     // set when the speaker is recorded
    std::string agentBuffer; // read from the agent, not yet taken
    std::string qmpBuffer;
    double bootSeconds = 0; // from qemu's start to the agent's first line
};

struct GuestResult {
    int status = -1; // -1: no answer in time
    std::string output;
};

// Why the machine cannot run here (not amd64, no qemu-system-x86_64, or a tool the image
// is made with missing: busybox, kmod, cpio), or "".
std::string machineSkipReason();

// Builds the image and boots it; true once the agent answers.
testing::AssertionResult startMachine(Machine& m, const MachineOptions& options);
// Quits qemu (the WAV file is complete after) and waits for it; safe to call twice.
void stopMachine(Machine& m);

// Runs shell text in the guest (/bin/sh, input /dev/null) and returns its output and status.
GuestResult runInGuest(Machine& m, const std::string& script, int timeoutMs = 60000);
// Writes bytes to a file in the guest, and reads one back.
bool writeGuestFile(Machine& m, const std::string& path, const std::string& bytes);
std::optional<std::string> readGuestFile(Machine& m, const std::string& path);

// Presses the keys together and lets them go, by QEMU's key names ("shift", "equal",
// "pgdn", "alt", "f10", "esc", "up", "ctrl", "c"): PC scan codes into the guest's keyboard.
bool pressKeys(Machine& m, const std::vector<std::string>& keys);
// The screen as the VGA card shows it, as a PPM image.
bool screenDump(Machine& m, const std::string& ppmPath);
// A QMP command ({"execute": ...}); its answer, or nothing on an error or timeout.
std::optional<std::string> qmpCommand(Machine& m, const std::string& json);
