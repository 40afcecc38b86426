// The tones on ALSA's "default" playback device: speaker.h's calls, for where the run has
// no console speaker of its own (speaker_posix.cpp chooses).
#pragma once

void alsaToneOn(int hz);
void alsaToneOff();
void alsaPause(int ms);
void alsaClose();
