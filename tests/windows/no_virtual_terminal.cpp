// Linked into test builds of the programs in place of the platform's own answer: the
// console is drawn through its cells wherever it runs, as on Windows 7, whose console
// takes no virtual-terminal mode.
#include "console_host.h"

bool virtualTerminalRefused() {
    return true;
}
