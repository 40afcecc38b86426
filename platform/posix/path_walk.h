// A name walked to the object it stands for one step at a time, each step opened for
// looking at only and relative to the one before, so that no part of the name is looked up
// twice: whatever another user swaps in between two looks, the walk sees one object per step
// and goes on from that object. For the POSIX data file only.
#pragma once

#include <sys/stat.h>

#include <string>

struct WalkedName {
    int object = -1;   // what the name stands for, opened O_PATH; -1 when the walk failed
    int folder = -1;   // the folder that holds it (AT_FDCWD for the current one), or -1
    std::string entry; // its entry in that folder, never a link
    struct stat st {}; // what it is, from its own descriptor
    // The first link met that a run which writes may not follow, as the walk spelled it
    // ("VORNAKIL.DAT", "game.dat", "sub/chain"); empty when there is none. The walk goes on
    // past such a link, so that where it leads is known: the caller decides.
    std::string unsafeLink;
};

// openat and fstat, made again when a signal interrupts them (a window resized during a slow
// network look, say). As the calls themselves: -1 with errno set on failure.
int openUninterrupted(int at, const char* path, int flags);
int statUninterrupted(int fd, struct stat& st);

// Walks the name from the current directory, following every link on the way: an absolute
// target from "/", a relative one from the link's folder; ".." as the folder above. Returns
// 0 with `walked` holding the object and its folder open, or the errno of the step that
// failed (ELOOP past 40 links) with nothing held.
int walkName(const std::string& name, WalkedName& walked);
// Closes what the walk holds.
void closeWalked(WalkedName& walked);
