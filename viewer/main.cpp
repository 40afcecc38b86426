#include "viewer.h"

// The viewer takes no arguments; any given are ignored.
int main() {
    viewer::runViewer();
}
