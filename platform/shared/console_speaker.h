// The PC speaker of a Linux virtual console: the console's own tone generator, driven by
// ioctls on the terminal. The calls it makes are a table, so that the rules here can be
// held to without a console.
#pragma once

struct ConsoleSoundCalls {
    // Whether the kernel has a device that sounds the console's tones (the PC speaker's
    // driver, pcspkr). Without one the console takes every tone and sounds nothing.
    bool (*hasToneDevice)();
    // KDGKBTYPE: 0 where fd is a Linux virtual console.
    int (*keyboardType)(int fd);
    // KIOCSOUND: the tone of the timer's count, 0 for off; 0 on success.
    int (*setSound)(int fd, int count);
    // KDMKTONE: the tone of the count for ms milliseconds, after which the kernel turns it
    // off by itself; 0 on success.
    int (*timedTone)(int fd, int count, int ms);
    // Sleeps; a caught signal cuts it short (false then).
    bool (*sleepMs)(int ms);
};

// The PC's timer runs at 1193180 Hz; the speaker sounds it divided by the count.
constexpr int pitHz = 1193180;
int pitCount(int hz);

// The terminal descriptor whose console speaker the run may drive: where the kernel has a
// tone device, the first of standard output, standard error and standard input that is a
// virtual console and takes the speaker's off (the console is the run's controlling
// terminal, or the run may configure terminals); -1 where none does, and the tones go to
// the sound system instead.
int consoleSpeakerDescriptor(const ConsoleSoundCalls& calls);

// Nothing sounds for longer than this past the moment the run last told the console to
// go on: a tone is given to the kernel with a bound, renewed through every pause, so that
// a run that can no longer reach the console (hung up, killed) leaves the speaker sounding
// no more than this.
constexpr int toneBoundMs = 120;
// The slices a pause sleeps in, renewing the bound before each.
constexpr int pauseSliceMs = 50;

struct ConsoleSpeaker {
    int fd = -1;
    int count = 0;     // 0 while off
    bool lost = false; // a call failed: the terminal is gone, and the kernel's bound ends the tone
};

// speaker.h's calls on a console speaker.
void consoleToneOn(ConsoleSpeaker& s, const ConsoleSoundCalls& calls, int hz);
void consoleToneOff(ConsoleSpeaker& s, const ConsoleSoundCalls& calls);
void consolePause(ConsoleSpeaker& s, const ConsoleSoundCalls& calls, int ms);
