#include "runtime_error.h"

#include <unistd.h>

#include <cstdio>

#include "console.h"
#include "datafile.h"
#include "terminal.h"

std::string runtimeErrorLine(uint16_t error, CodeLocation at) {
    char line[48];
    std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.\r\n", unsigned{error},
                  unsigned{at.segment}, unsigned{at.offset});
    return line;
}

void checkIo(CodeLocation at) {
    const uint16_t error = pendingIoError();
    if (error == 0)
        return;
    consoleShutdown();
    terminalWriteOutput(runtimeErrorLine(error, at));
    _exit(statusAfterOutput(error & 0xFF));
}
