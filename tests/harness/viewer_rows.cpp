#include "viewer_rows.h"

std::string recordRow(int slot, int total) {
    return "      Vornakil Record No. " + std::to_string(slot) + " of " + std::to_string(total);
}

std::string nameRow(std::string_view name) {
    return "    Vornakil Name.. : " + std::string(name);
}
