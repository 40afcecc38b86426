// What a core file must never do, planted in a library of its own: the symbol check of the
// core must refuse it.
#include <cstdio>
#include <cstdlib>
#include <ctime>

const char* plantedHome() {
    if (std::FILE* f = std::fopen("VORNAKIL.DAT", "rb"))
        std::fclose(f);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::getenv("HOME");
}
