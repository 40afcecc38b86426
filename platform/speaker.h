// The tone speaker: a square wave through the sound system, or on Linux the PC speaker
// itself where the run is at a virtual console that lets it drive the speaker; and pauses
// that keep time with it. The speaker is chosen, and the sound system opened, on the first
// tone only; without either, tones are silent and pauses sleep.
#pragma once

// Each tone starts at the beginning of its high half-wave. 18 Hz or less does nothing:
// a tone already sounding goes on.
void speakerToneOn(int hz);
void speakerToneOff();
// Waits ms milliseconds, sounding the current tone or silence meanwhile; 0 returns at once.
// A caught signal ends the pause early, so that the caller can act on it.
void speakerPause(int ms);
// Lets any sound still queued finish, then releases the device. Safe to call twice.
// The speaker is off afterwards; the next tone opens the device again.
void speakerClose();
