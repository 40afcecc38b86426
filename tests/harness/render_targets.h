// Render targets as terminfo describes some terminals, built by hand so the pure renderer
// is tested without reading terminfo, and the glyph each target makes a terminal show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "pty_harness.h"
#include "render.h"

// xterm-256color on a tty that returns the carriage on '\n': every cursor move the
// renderer has, DEC line drawing by ESC ( 0.
RenderTarget xtermTarget();
// screen-256color: line drawing by shifting to a second set that ESC ) 0 makes DEC's.
RenderTarget screenTarget();
RenderTarget withCodeset(RenderTarget t, Codeset codeset);

// What a terminal in the target's codeset shows for a screen byte: its code page 437
// glyph on UTF-8; on an ASCII terminal a line as the single line of the same shape (where
// the target draws lines), anything else as its nearest ASCII character.
char32_t shownGlyph(uint8_t ch, const RenderTarget& t);

bool decodesUtf8(const RenderTarget& t);
// The terminal the target is for, UTF-8 or 8-bit, in its size. Bytes are fed to it
// directly, with no tty between: where the tty would add a carriage return to each '\n',
// the terminal's newline mode does.
std::unique_ptr<TermView> terminalFor(const RenderTarget& t);

// Every cell the terminal has room for, and the cursor, as the model has them; the glyph as
// the target's codeset shows it, and the foreground of a blank, which nothing shows, left out.
testing::AssertionResult showsScreen(const TermView& term, const Screen& s,
                                     const RenderTarget& target);
