#include "browse_keys.h"
#include "console.h"
#include "raider_words.h"
#include "runtime_error_report.h"
#include "slot_lock_wait.h"
#include "viewer.h"

namespace viewer {

VornakilFile dataFile;
uint16_t fileRecords = 0;
int16_t currentSlot = 1;
VornakilRecord record;
std::string attitudeWord;
bool browseEnded = false;
bool slotInUse = false;

namespace {

// Another program may hold a slot for as long as it likes: after this the slot is read
// unlocked, as a reader may, and the next page reads it again.
constexpr int slotLockWaitMs = 500;
// Another program asked to give up its lease on the file: there is nothing to show before it
// has, so the open waits as long as the creator's does.
constexpr int openWaitMs = 5000;
// Set when a wait ran out: until a lock is taken again the pages are read at once, so that
// keys typed ahead never queue up behind half a second each.
bool lockHeldElsewhere = false;
constexpr CodeLocation recordCountCall{0x0001, 0x00A7};

// With fewer than two records there is no raider slot: nothing is read and the page shows
// slot 0 of 0 with an empty record.
bool hasRaiders() {
    return fileRecords >= 2;
}

void notFound() {
    writeText("        VORNAKIL.DAT not found!");
    writeLine();
    writeText("              Halting!!!");
    writeLine();
    exitProgram(1);
}

} // namespace

int16_t wrapSlot(int32_t slot) {
    return wrapSlotIn(slot, fileRecords);
}

void takeRecordCount() {
    const int32_t count = recordCount(dataFile);
    checkIo(recordCountCall);
    fileRecords =
        static_cast<uint16_t>(count < firstSlotBeyondReach ? count : firstSlotBeyondReach);
}

void loadPage() {
    if (hasRaiders()) {
        currentSlot = wrapSlot(currentSlot);
        // Unchecked: the error stays pending until the close. A slot that cannot be read
        // shows as an empty record, never as the record of the page before.
        record = VornakilRecord{};
        // Locked for the read alone, so that a creator's write is never seen half done.
        const bool locked = waitForSlotLock(dataFile, currentSlot, SlotLock::shared,
                                            lockHeldElsewhere ? 0 : slotLockWaitMs);
        lockHeldElsewhere = !locked;
        seekSlot(dataFile, currentSlot);
        readRecord(dataFile, record);
        slotInUse = dataFile.readHeldElsewhere;
        if (locked)
            unlockSlot(dataFile, currentSlot);
    } else {
        currentSlot = 0;
        record = VornakilRecord{};
        slotInUse = false;
    }
    describeAttitude(record, viewerAttitudeWords, attitudeWord);
}

// The keys typed ahead are worked through together: only the page they end on is read and
// drawn, so a held key never waits for pages nobody sees, nor for a slot another program
// holds on the way. "Q" and Esc act on the page where they stand.
void browseRecords() {
    browseEnded = false;
    bool pageDue = true;
    while (!browseEnded) {
        if (pageDue) {
            loadPage();
            drawRecordPage(currentSlot, fileRecords);
        }
        const std::string_view keys = keysWaiting();
        if (keys.empty()) // the keyboard has ended
            break;
        const Burst burst = foldBurst(keys, currentSlot, fileRecords);
        takeKeys(burst.taken);
        // Keys outside the four leave the page as it is, not even redrawn.
        pageDue = burst.lastKey != 0;
        if (pageDue && burst.lastKey != keyEsc)
            writeText(static_cast<char>(burst.lastKey));
        currentSlot = burst.slot;
        browseEnded = burst.ends;
    }
}

void runViewer() {
    consoleSetup();
    clearScreen();
    drawViewerBanner();

    openDataFileWaiting(dataFile, FileAccess::readOnly, openWaitMs);
    if (ioResult() != 0)
        notFound();
    takeRecordCount();
    // Every page is shown in the form the widest of them needs, and the banner gives way
    // to the page on a short terminal.
    consoleScreenWidth(widestPageRow(fileRecords));
    consolePageFromRow(pageTopRow);

    currentSlot = 1;
    browseRecords();

    closeDataFile(dataFile);
    ioResult();
    setTextColour(7);
    exitProgram(0);
}

} // namespace viewer
