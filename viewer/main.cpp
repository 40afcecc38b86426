#include "standard_descriptors.h"
#include "viewer.h"

// The viewer takes no arguments; any given are ignored.
int main() {
    if (const int error = openStandardDescriptors())
        return error & 0xFF;
    if (const int status = refuseOutputIntoDataFile())
        return status;
    viewer::runViewer();
}
