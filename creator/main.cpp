#include "console.h"
#include "creator.h"
#include "standard_descriptors.h"

// Arguments are ignored.
int main() {
    if (const int error = openStandardDescriptors())
        return error & 0xFF;
    if (const int status = refuseOutputIntoDataFile())
        return status;
    consoleReadsNoKeys();
    exitProgram(creator::runCreator());
}
