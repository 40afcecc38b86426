// The creator: replaces the raider in slot 1 of VORNAKIL.DAT with the invincible raider,
// shows its statistics and writes it back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data_file.h"

namespace creator {

// Program-wide state, living for the whole run.
extern VornakilFile dataFile;
extern VornakilRecord record;
extern VornakilRecord oldRecord; // slot 1 as read, put back when the write itself fails
extern int16_t slot;             // the slot read and written back
extern std::string creditText;   // shown in the footer box, at most 65 characters
extern std::string bannerCredit; // row 6 of the banner, 37 characters
extern std::string attitudeWord; // the creator's word for the raider's attitude

// The exit status when another program holds slot 1 still after the creator's wait, or its
// lock refused the read or the write before anything was written: no error number of the
// system's, nor 128 + a signal.
constexpr int slotInUseStatus = ioHeldElsewhere;

// The longest credit the footer box takes.
constexpr size_t creditTextCapacity = 65;

// The whole run; returns the exit status.
int runCreator();
// The run's work on the data file, under the banner: opens it, takes slot 1, reads it, makes
// and shows the new raider, writes it back and closes the file. Returns the exit status; a
// failed read of slot 1 ends the run with the run-time error report.
int rewriteSlotOne();
// Sets creditText and the banner's credit row to their wording.
void setCredits();
// Writes the record buffer back to `slot` and closes the file. Returns 0, or the error of
// the failed seek or write after reporting it on row 11 with its tones. A write or sync
// that failed first puts oldRecord back, so that the slot never holds part of each; a
// record another program wrote meanwhile (ioChangedMeanwhile) is left as it is.
uint16_t writeBack();

// Rows 1 to 7 at column 21; leaves white on black with the cursor after row 7.
void drawBanner();
// Rows topRow to topRow + 2 and a cleared row topRow + 3; leaves light cyan on black with
// the cursor at column 1 of row topRow + 3.
void drawFooterBox(int column, int topRow, bool clearTopRow);

void playAlarm();
void playBuzz();
// The write-error tones: the first sounds before the error line, the rest after it.
void playWriteErrorFirstTone();
void playWriteErrorRestTones();

// The time of day, as the generator is seeded from it.
struct ClockReading {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};
ClockReading readClock();
// Sets the generator from a clock reading; the same reading gives the same sequence.
void seedFromClock(ClockReading clock);
void seedFromClock();
// Sets the generator's state directly.
void seedRandom(uint32_t seed);
// A uniform number from 0 to n - 1; 0 when n is 0.
uint16_t randomBelow(uint16_t n);
// Turns the record into the invincible raider, seeding from the clock (or the reading given).
void generateInvincible(VornakilRecord& r);
void generateInvincible(VornakilRecord& r, ClockReading clock);

// Draws rows 9 to 22 for the record under the banner.
void showStatistics(VornakilRecord& r);
// Clears the row and writes the text centred on it; the cursor stays behind the text.
void centreOnRow(int row, std::string_view text);

} // namespace creator
