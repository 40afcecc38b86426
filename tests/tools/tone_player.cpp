// Plays the tones given on the command line, each as hz:ms, through the tone speaker;
// hz 0 is a pause with the speaker off. Example: tone_player 2000:10 0:800 1900:20
// Prints "playing" once its signal handlers are in place; SIGINT or SIGTERM stops it
// after the step under way, with exit status 130.
#include "speaker.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void noteStop(int) {
    stopRequested = 1;
}

// No SA_RESTART: a pause under way returns early, as it does for the console.
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

struct Step {
    int hz;
    int ms;
};

bool parseStep(const char* text, Step* step) {
    char* end = nullptr;
    long hz = std::strtol(text, &end, 10);
    if (end == text || *end != ':') {
        return false;
    }
    const char* msText = end + 1;
    long ms = std::strtol(msText, &end, 10);
    if (end == msText || *end != '\0' || hz < 0 || hz > 100000 || ms < 0 || ms > 600000) {
        return false;
    }
    step->hz = static_cast<int>(hz);
    step->ms = static_cast<int>(ms);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Step> steps;
    for (int i = 1; i < argc; ++i) {
        Step step{};
        if (!parseStep(argv[i], &step)) {
            std::fprintf(stderr, "usage: tone_player hz:ms...\n");
            return 2;
        }
        steps.push_back(step);
    }
    catchStopSignals();
    std::printf("playing\n");
    std::fflush(stdout);
    for (const Step& step : steps) {
        if (step.hz != 0) {
            speakerToneOn(step.hz);
        }
        speakerPause(step.ms);
        speakerToneOff();
        if (stopRequested) {
            speakerClose();
            return 130;
        }
    }
    speakerClose();
    return 0;
}
