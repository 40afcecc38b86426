// The tone speaker: a square wave through the sound system, and pauses that keep time
// with it. The sound system is opened on the first tone only; without one, tones are
// silent and pauses sleep.
#pragma once

void speakerToneOn(int hz);
void speakerToneOff();
void speakerPause(int ms);
// Lets any sound still queued finish, then releases the device. Safe to call twice.
void speakerClose();
