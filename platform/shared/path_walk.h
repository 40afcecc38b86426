// A name walked to the object it stands for one step at a time, each step opened for
// looking at only and relative to the one before, so that no part of the name is looked up
// twice: whatever another user swaps in between two looks, the walk sees one object per step
// and goes on from that object. For a system whose names may be links.
#pragma once

#include <cstdint>
#include <string>

#include "open_primitives.h"

// What one step's object is.
struct StepFacts {
    bool link = false;
    ObjectKind kind = ObjectKind::other;
    FileIdentity id;
    uint32_t owner = 0;
};

// The calls the walk is made of; each answers 0 or the system's error number.
struct WalkPrimitives {
    // Opens the entry in the folder `at` for looking at only: a link is not followed, a FIFO
    // does not wait and a device's open does nothing.
    int (*openEntry)(int at, const std::string& entry, int& handle);
    int (*openRoot)(int& handle);
    int (*facts)(int handle, StepFacts& facts);
    // The target of the link open as `handle`, read from that very handle.
    int (*readLink)(int handle, std::string& target);
    void (*close)(int handle);
    uint32_t (*runningUser)();
    int currentFolder; // `at` for the current folder; never closed
    // The errors the walk gives of its own: a target that is empty, too many links.
    int noSuchFile;
    int tooManyLinks;
};

extern WalkPrimitives walkPrimitives;

// Walks the name from the current folder, following every link on the way: an absolute
// target from "/", a relative one from the link's folder; ".." as the folder above. Returns
// 0 with `walked` holding the object and its folder open (path the name), or the error of
// the step that failed (too many links past 40) with nothing held. Among the links met,
// the first that a run which writes may not follow is named in unsafeLink; the walk goes
// on past it, so that where it leads is known: the caller decides.
uint16_t walkName(const std::string& name, HeldName& walked);
// Closes what the walk holds.
void closeWalked(HeldName& walked);
