#include "console.h"
#include "creator.h"

// Arguments are ignored.
int main() {
    exitProgram(creator::runCreator());
}
