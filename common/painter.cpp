/*
 * Switches the terminal's character set, sending bytes only on a change.
 */
#include "painter.h"

void setCharacterSet(Painter& p, bool alternate) {
    if (p.alternate == alternate)
        return;
    p.at = putText(p.at, alternate ? p.t.acsStart.view() : p.t.acsEnd.view());
    p.alternate = alternate;
}
