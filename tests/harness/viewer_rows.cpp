#include "viewer_rows.h"

#include "screen_text.h"

std::string recordRow(int slot, int total) {
    return "      Vornakil Record No. " + std::to_string(slot) + " of " + std::to_string(total);
}

std::string nameRow(std::string_view name) {
    return "    Vornakil Name.. : " + std::string(name);
}

std::vector<std::string> viewerBannerRows() {
    const std::string bar = repeated(37, "\u2550");
    return {
        "\u2554" + bar + "\u2557",
        "\u2551                                     \u2551",
        "\u2551             - Wibbix! -             \u2551",
        "\u2551          Vornakil Viewer            \u2551",
        "\u2551                                     \u2551",
        "\u2551  Grudges are raw. A -15 is Corp #5  \u2551",
        "\u255A" + bar + "\u255D",
    };
}
