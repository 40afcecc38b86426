// The system calls the data file's open is made of, one set per platform, and the few
// facts about the system the open's rules tell apart by. The name search (name_search.cpp)
// and the checks of the open (data_file_open.cpp) are written once, over them. A test may
// replace any entry, and puts the set back after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data_file.h"
#include "file_primitives.h"

enum class ObjectKind { regular, folder, other };

// What a look at one name holds until the open: the object the name stands for, kept so
// that the open opens that very object where the system can.
struct HeldName {
    int object = -1;   // the object, held for looking at only; -1 when nothing is held
    int folder = -1;   // the folder that holds it, or -1
    std::string entry; // its entry in that folder, never a link
    std::string path;  // the name the open file keeps, to find it by again
    ObjectKind kind = ObjectKind::other;
    FileIdentity id; // all zeros when the look cannot tell
    // The first link met that a run which writes may not follow, as the name and the links
    // before it spell it; empty when there is none.
    std::string unsafeLink;
};

struct OpenPrimitives {
    // Looks at the name, following links. 0 with `held` filled (and holding what it says),
    // or the error, with nothing held.
    uint16_t (*lookAt)(const std::string& name, HeldName& held);
    // The current folder's names, in the order the system gives them. `listable` is false
    // when the folder cannot be opened for listing at all. 0, or the listing's error.
    // None where names match without regard to case already (namesIgnoreCase).
    uint16_t (*listFolder)(std::vector<std::string>& names, bool& listable);
    // Opens what the look holds, for the access, without waiting; lets go of what it held.
    uint16_t (*openHeld)(HeldName& held, FileAccess access, int& handle);
    // What an open handle is; its identity, or zeros when the system cannot tell.
    uint16_t (*kindOf)(int handle, ObjectKind& kind, FileIdentity& id);
    // After the checks: the open handle made to wait in its reads and writes again.
    uint16_t (*finishOpen)(int handle);
    // The identity of the object a look holds, or zeros.
    uint16_t (*heldIdentity)(const HeldName& held, FileIdentity& id);
    void (*letGo)(HeldName& held);
    uint16_t (*close)(int handle);
    // The system finds a name in any spelling of its letters' case.
    bool namesIgnoreCase;
    // The errors the rules give or tell apart, in the system's own numbers: no such file;
    // a look at a name that stands for nothing (gone, or a link to nowhere); an open that
    // another program's lease refused for now (0 where there are none).
    uint16_t noSuchFile;
    bool (*leadsNowhere)(uint16_t error);
    uint16_t leaseHeld;
};

// The calls the open's rules make: this platform's, unless a test has put others in their
// place.
extern OpenPrimitives openPrimitives;
