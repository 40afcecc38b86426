// On its own, so that a test build can link its own answer in its place.
#include "console_host.h"

bool virtualTerminalRefused() {
    return false;
}
