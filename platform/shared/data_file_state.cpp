#include "data_file_state.h"

namespace {

uint16_t pendingError = 0;

} // namespace

void failIo(uint16_t error) {
    pendingError = error;
}

bool requireOpen(const VornakilFile& f) {
    if (!f.isOpen)
        failIo(ioNotOpen);
    return f.isOpen;
}

bool positionKnown(const VornakilFile& f) {
    if (f.seekError == 0)
        return true;
    failIo(f.seekError);
    return false;
}

uint16_t ioResult() {
    const uint16_t error = pendingError;
    pendingError = 0;
    return error;
}

uint16_t pendingIoError() {
    return pendingError;
}
