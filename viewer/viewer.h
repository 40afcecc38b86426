// The viewer: pages through the raiders of VORNAKIL.DAT, one record at a time, and never
// writes to the file.
#pragma once

#include <cstdint>
#include <string>

#include "data_file.h"

namespace viewer {

// Program-wide state, alive for the whole run.
extern VornakilFile dataFile;
// Whole records in the file, taken once after the open; never above firstSlotBeyondReach.
extern uint16_t fileRecords;
extern int16_t currentSlot;
extern VornakilRecord record;
extern std::string attitudeWord;
extern bool browseEnded;
// The current slot could not be read: another program holds it. The page says so instead
// of showing a record, and the next page reads the slot again.
extern bool slotInUse;

// Slots are signed 16-bit, so slot 32,767 is the last one the viewer can reach; the
// records behind it are never read.
constexpr int32_t firstSlotBeyondReach = 32768;

// The whole run: banner, open, browse, close. Ends the program.
[[noreturn]] void runViewer();
// Shows the current slot and steps through the file until "Q", Esc or the end of input.
void browseRecords();

// The steps of the run and of each pass, for the browse loop and the benchmarks.
// Takes the record count after the open, checked, into fileRecords.
void takeRecordCount();
// The slot number wrapped into 1 to fileRecords - 1.
int16_t wrapSlot(int32_t slot);
// Wraps currentSlot, reads it into the record buffer and describes its attitude.
void loadPage();

// The widest row any page of a file of `count` records can have, from column 1: the
// banner, the record number with the file's highest slot, a name of the field's full
// length. No record is read for it.
int widestPageRow(uint16_t count);
// The record page starts on this row, below the banner.
constexpr int pageTopRow = 8;

// Fills rows 1 to 7; leaves the cursor at column 1 of row 8, white on black.
void drawViewerBanner();
// Rows 8 to 22 for the record buffer and attitudeWord; leaves the cursor behind the prompt.
void drawRecordPage(int16_t slot, uint16_t count);

} // namespace viewer
