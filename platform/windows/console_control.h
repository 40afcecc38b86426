// The console's control events (Ctrl-C, Ctrl-Break, the console closed), as the tty notes
// them, for the other parts of the Windows platform that wait.
#pragma once

// Sleeps ms milliseconds, or less when a control event is noted meanwhile or already.
void sleepUnlessNoted(unsigned long ms);
