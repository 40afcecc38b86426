// Both programs on a framebuffer console: the same PC with the bochs-drm driver loaded, so
// that the kernel's framebuffer console (80x25 cells at 640x400, its own 8x16 font) takes the
// place of VGA text mode. The screens are read back from /dev/vcsaN and compared cell by
// cell, as in VGA text mode. One machine for the suite.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console_runs.h"
#include "console_screen.h"
#include "expected_screens.h"
#include "qemu_machine.h"
#include "viewer_rows.h"
#include "vm_options.h"

namespace {

class OnAFramebufferConsole : public OnTheMachine {
  protected:
    static void SetUpTestSuite() {
        MachineOptions o = consoleVmOptions();
        o.image = consoleImage();
        o.image.modules.push_back("bochs");
        o.kernelArgs = "video=640x400";
        startSuiteMachine(o);
    }
};

TEST_F(OnAFramebufferConsole, TheConsoleIsTheDriversFramebuffer) {
    EXPECT_EQ(readGuestFile(machine, "/sys/class/graphics/fb0/name"), "bochs-drmdrmfb\n");
    EXPECT_EQ(readGuestFile(machine, "/sys/class/graphics/fb0/virtual_size"), "640,400\n");
}

TEST_F(OnAFramebufferConsole, BothProgramsShowTheirScreensCellByCell) {
    int vt = 2;
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.name);
        ASSERT_TRUE(startOnConsole(vt, "viewer", locale, viewerFileOf(fourRaiders())));
        const std::optional<ConsoleScreen> page = waitForRow(vt, 8, recordRow(1, 4), 31, 22);
        ASSERT_TRUE(page.has_value());
        EXPECT_TRUE(
            consoleShows(*page, viewerFirstPageOfFourRaiders(), locale.utf8, &cellsCompared));
        press({plus});
        EXPECT_TRUE(showsPage(vt, 2));
        press({{"q"}});
        EXPECT_EQ(waitForStatus(vt), 0);

        ASSERT_TRUE(startOnConsole(vt + 1, "creator", locale, std::nullopt));
        EXPECT_EQ(waitForStatus(vt + 1), 1);
        const std::optional<ConsoleScreen> notFound = screenOf(vt + 1);
        ASSERT_TRUE(notFound.has_value());
        EXPECT_TRUE(consoleShows(*notFound, creatorNotFoundScreen(), locale.utf8, &cellsCompared));
        vt += 2;
    }
}

} // namespace
