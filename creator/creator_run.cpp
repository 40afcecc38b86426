#include <string_view>

#include "console.h"
#include "creator.h"
#include "raider_words.h"
#include "runtime_error_report.h"
#include "slot_lock_wait.h"

namespace creator {

VornakilFile dataFile;
VornakilRecord record;
VornakilRecord oldRecord;
int16_t slot = 0;
std::string creditText;
std::string bannerCredit;
std::string attitudeWord;

namespace {

constexpr std::string_view creditWording = "Remakes raider 1 of VORNAKIL.DAT     ";
constexpr std::string_view bannerCreditWording = "   Forged for the keeper of sectors  ";
// At 37 characters the footer box's middle row is exactly as wide as its borders.
static_assert(creditWording.size() == 37);
static_assert(bannerCreditWording.size() == 37);

// Where each checked call stands, as the run-time error report names it.
constexpr CodeLocation seekSlotOneAt{0x0001, 0x01A4};
constexpr CodeLocation readSlotOneAt{0x0001, 0x01C2};

// Another program (not a creator, which holds slot 1 only for a moment) may hold a lock
// for as long as it likes: the run gives up after this, with nothing written.
constexpr int slotLockWaitMs = 5000;
// As long for another program to give up its lease on the file.
constexpr int openWaitMs = slotLockWaitMs;
constexpr int lineRow = 8; // between the banner and the statistics

// Open failure of any kind. Returns the exit status.
int reportNotFound(uint16_t error) {
    playAlarm();
    moveCursor(28, 9);
    writeText("VORNAKIL.DAT  not found!");
    writeLine();
    moveCursor(28, 10);
    writeText("------> Halting! <------");
    writeLine();
    // The link the run would not follow, named as the walk spelled it; a long one is cut
    // to the row.
    if (error == ioLinkRefused)
        centreOnRow(11, (dataFile.refusedLink + " is a link owned by another user: not followed")
                            .substr(0, 80));
    playBuzz();
    drawFooterBox(2, 12, false);
    playBuzz();
    return 1;
}

// Takes slot 1's lock, saying so on the screen while it waits. False, with the line left
// saying so, when the lock is still held after the wait.
bool lockSlotOne() {
    if (tryLockSlot(dataFile, slot, SlotLock::exclusive))
        return true;
    centreOnRow(lineRow, "Slot 1 is in use by another program: waiting...");
    if (!waitForSlotLock(dataFile, slot, SlotLock::exclusive, slotLockWaitMs)) {
        centreOnRow(lineRow, "Slot 1 is still in use by another program: nothing written");
        return false;
    }
    moveCursor(1, lineRow);
    clearToEol();
    return true;
}

} // namespace

void setCredits() {
    creditText = creditWording.substr(0, creditTextCapacity);
    bannerCredit = bannerCreditWording;
}

uint16_t writeBack() {
    seekSlot(dataFile, slot);
    uint16_t error = ioResult();
    if (error == 0) {
        writeRecord(dataFile, record);
        error = ioResult();
        // Part of the new record may be in the file: slot 1 goes back to the old one whole,
        // unless another program has written it since, whose record is left alone. The
        // write's own error is the one reported otherwise.
        if (error != 0 && dataFile.writeMayBeTorn) {
            putBackRecord(dataFile, slot, oldRecord, record);
            if (ioResult() == ioChangedMeanwhile)
                error = ioChangedMeanwhile;
        }
    }
    unlockSlot(dataFile, slot);
    if (error != 0) {
        moveCursor(21, 11);
        playWriteErrorFirstTone();
        writeText(error == ioChangedMeanwhile ? "****  Another program changed slot 1  ****"
                  : error == ioHeldElsewhere  ? "****  Slot 1 held by another program  ****"
                                              : "****  Error writing new VORNAKIL.DAT  ****");
        writeLine();
        playWriteErrorRestTones();
    }
    closeDataFile(dataFile);
    ioResult();
    return error;
}

int runCreator() {
    consoleSetup();
    setCredits();
    clearScreen();
    drawBanner();
    return rewriteSlotOne();
}

int rewriteSlotOne() {
    openDataFileWaiting(dataFile, FileAccess::readWrite, openWaitMs);
    if (const uint16_t error = ioResult())
        return reportNotFound(error);

    slot = 1;
    // Held until the record is back on disk, so that runs of the creator take slot 1 in
    // turn: each reads the record the one before it wrote.
    if (!lockSlotOne()) {
        closeDataFile(dataFile);
        ioResult();
        return slotInUseStatus;
    }
    seekSlot(dataFile, slot);
    checkIo(seekSlotOneAt);
    readRecord(dataFile, record);
    // A lock the system enforces (Windows, an SMB share) refused the read itself: there is
    // no record to make a raider of, and nothing is written.
    if (dataFile.readHeldElsewhere) {
        centreOnRow(lineRow, "Slot 1 is in use by another program: nothing written");
        unlockSlot(dataFile, slot);
        closeDataFile(dataFile);
        ioResult();
        return slotInUseStatus;
    }
    checkIo(readSlotOneAt);
    oldRecord = record;

    generateInvincible(record);
    showStatistics(record);
    // A slow disk must not hide the statistics.
    updateScreen();
    const uint16_t writeError = writeBack();
    setTextColour(7);
    // A failed write-back ends with its error's number, as the run-time error report would.
    return writeError & 0xFF;
}

} // namespace creator
