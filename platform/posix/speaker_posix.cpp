// The tone speaker on POSIX systems: the PC speaker where the run is at a Linux virtual
// console that lets it drive the speaker, ALSA everywhere else (X terminals, ssh,
// multiplexers, a console that refuses). The choice is made with the first tone and kept
// until the speaker is closed.
#include <glob.h>
#include <linux/input-event-codes.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "console_speaker.h"
#include "speaker.h"
#include "speaker_alsa.h"
#include "tty_signals.h"

namespace {

enum class Speaker { unchosen, console, alsa };

Speaker chosen = Speaker::unchosen;
ConsoleSpeaker console;

// An input device whose sound capabilities (a hexadecimal bitmap, its lowest word last)
// hold SND_TONE.
bool hasToneDevice() {
    glob_t found{};
    bool tone = false;
    if (glob("/sys/class/input/input*/capabilities/snd", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc && !tone; ++i) {
            std::ifstream in(found.gl_pathv[i]);
            std::string word, last;
            while (in >> word)
                last = word;
            tone = !last.empty() && (std::strtoul(last.c_str(), nullptr, 16) & 1u << SND_TONE);
        }
    }
    globfree(&found);
    return tone;
}

int keyboardType(int fd) {
    char type = 0;
    return ioctl(fd, KDGKBTYPE, &type);
}

int setSound(int fd, int count) {
    return ioctl(fd, KIOCSOUND, static_cast<unsigned long>(count));
}

int timedTone(int fd, int count, int ms) {
    // The length, in milliseconds, in the high half; the kernel holds it to 16 bits.
    const unsigned long length = static_cast<unsigned long>(ms > 0xFFFF ? 0xFFFF : ms);
    return ioctl(fd, KDMKTONE, length << 16 | static_cast<unsigned long>(count));
}

// A signal that ends the run may come between two slices of a pause, where no sleep is
// there for it to cut short: looked at before each slice, it waits one slice at most.
bool sleepMs(int ms) {
    if (givingBackNoted())
        return false;
    timespec duration{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
    return clock_nanosleep(CLOCK_MONOTONIC, 0, &duration, nullptr) == 0;
}

const ConsoleSoundCalls linuxConsole{hasToneDevice, keyboardType, setSound, timedTone, sleepMs};

} // namespace

void speakerToneOn(int hz) {
    if (chosen == Speaker::unchosen) {
        console = ConsoleSpeaker{};
        console.fd = consoleSpeakerDescriptor(linuxConsole);
        chosen = console.fd >= 0 ? Speaker::console : Speaker::alsa;
    }
    if (chosen == Speaker::console)
        consoleToneOn(console, linuxConsole, hz);
    else
        alsaToneOn(hz);
}

void speakerToneOff() {
    if (chosen == Speaker::console)
        consoleToneOff(console, linuxConsole);
    else
        alsaToneOff();
}

void speakerPause(int ms) {
    if (chosen == Speaker::console)
        consolePause(console, linuxConsole, ms);
    else
        alsaPause(ms);
}

void speakerClose() {
    if (chosen == Speaker::console)
        consoleToneOff(console, linuxConsole);
    else
        alsaClose();
    chosen = Speaker::unchosen;
}
