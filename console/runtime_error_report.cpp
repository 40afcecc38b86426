#include "runtime_error_report.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "data_file.h"
#include "tty.h"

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
    ttyWriteOutput(runtimeErrorLine(error, at));
    const int finalStatus = statusAfterOutput(error & 0xFF);
    ttyKeepWindowOpen();
    std::_Exit(finalStatus);
}
