// The console's control events: Ctrl-C and Ctrl-Break as the run's break, the console closed
// as a hang-up, noted by the control handler and taken by the run.
#include "tty.h"

#include <csignal>

#include "console_control.h"
#include "terminal_primitives.h"
#include "terminal_rules.h"
#include "tty_windows_state.h"

std::atomic<bool> breakNoted{false};
std::atomic<bool> closeNoted{false};
std::atomic<bool> anyNoted{false};
std::atomic<bool> breakTaken{false};
HANDLE wakeEvent = nullptr;

// Ctrl-C and Ctrl-Break are the run's break, acted on at the console's next safe point.
// A console closed (or the session ending) leaves the process a few seconds: the run is
// woken to end as on a hang-up, and the console is given back here should it not be done
// by then (terminal_rules.h).
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        // A break ends the run: those after the first taken are the same keypress told
        // twice (Wine tells it both from its terminal's signal and from the key itself).
        if (breakTaken)
            return TRUE;
        breakNoted = true;
    } else
        closeNoted = true;
    anyNoted = true;
    if (wakeEvent != nullptr)
        SetEvent(wakeEvent);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    Sleep(closedConsoleGraceMs);
    giveConsoleBack();
    return FALSE;
}

void sleepUnlessNoted(unsigned long ms) {
    if (anyNoted)
        return;
    if (wakeEvent == nullptr) {
        Sleep(ms);
        return;
    }
    WaitForSingleObject(wakeEvent, ms);
}

bool ttyHungUp() {
    return false;
}

int ttyTakeSignal() {
    if (!anyNoted)
        return 0;
    anyNoted = false;
    if (wakeEvent != nullptr)
        ResetEvent(wakeEvent);
    if (breakNoted.exchange(false)) {
        breakTaken = true;
        if (closeNoted)
            anyNoted = true;
        return SIGINT;
    }
    if (closeNoted.exchange(false))
        return ttyHangUpSignal;
    return 0;
}

bool ttySignalNoted() {
    return anyNoted;
}

unsigned ttyContinues() {
    return 0;
}

// Windows has no stop of a console program.
void (*const terminalCall::stopProcess)() = nullptr;

void terminalCall::die(int sig) {
    ExitProcess(static_cast<UINT>(128 + sig));
}
