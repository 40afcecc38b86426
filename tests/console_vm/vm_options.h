// The machine options every console test starts from: this build's image script, kernel
// cache and work folder (compile definitions of each test program).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qemu_machine.h"

inline MachineOptions consoleVmOptions() {
    MachineOptions o;
    o.imageScript = VORNAKIL_VM_IMAGE_SCRIPT;
    o.cacheDir = VORNAKIL_VM_CACHE_DIR;
    o.workDir = VORNAKIL_VM_WORK_DIR;
    return o;
}

// The whole program's cases skip, with the reason, where no machine can run; the words
// before it are what ctest takes for a skip.
#define SKIP_WITHOUT_MACHINE()                                                                     \
    do {                                                                                           \
        const std::string reason = machineSkipReason();                                            \
        if (!reason.empty())                                                                       \
            GTEST_SKIP() << "no test machine here: " << reason;                                    \
    } while (false)
