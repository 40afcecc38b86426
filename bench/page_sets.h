// The sets of viewer pages the byte counts are taken over, each page drawn by the viewer's
// own functions, and the flips between them.
#pragma once

#include <string>
#include <vector>

#include "screen.h"

struct PageSet {
    std::string name;
    std::vector<Screen>
        pages; // slot 1 first; "+" goes from each to the next, the last to the first
};

// 1,000 raiders of the sample tool's fixed rule, and 1,000 raiders of random bytes. Ends
// the process with the reason on stderr when one cannot be made.
std::vector<PageSet> pageSets();

// The median and the largest of some counts.
struct Spread {
    double median = 0;
    double worst = 0;
};
Spread spreadOf(std::vector<double> values);
