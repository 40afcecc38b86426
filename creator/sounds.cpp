#include "console.h"
#include "creator.h"

namespace creator {

namespace {

void tone(int hz, int ms) {
    toneOn(hz);
    pause(ms);
    toneOff();
}

void tones(std::initializer_list<int> frequencies, int ms) {
    for (int hz : frequencies)
        tone(hz, ms);
}

} // namespace

void playAlarm() {
    tones({2000, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000}, 10);
}

void playBuzz() {
    tones({60, 80, 120, 80, 40, 20, 40, 60, 80, 120}, 10);
}

void playWriteErrorFirstTone() {
    tone(1900, 20);
}

void playWriteErrorRestTones() {
    tone(2800, 15);
    pause(800);
    tone(2800, 20);
    pause(350);
    tone(1900, 20);
    pause(500);
}

} // namespace creator
