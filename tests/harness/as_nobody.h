// Runs a built program as an ordinary user, nobody (uid and gid 65534, no groups), through
// setpriv: for the tests that show what such a user may do where root may do anything.
//
// The program started is a copy of the built one, in a folder anyone may enter and read,
// made once for the test program: the run is the same wherever the build tree is, in a home
// folder only its owner may enter (as root's is) or not.
#pragma once

#include <string>
#include <string_view>

#include "pty_harness.h"

// Empty when programs can be run as nobody here; otherwise why not, for GTEST_SKIP.
std::string asNobodySkipReason();

// Starts program ("creator" or "viewer") as nobody, behind the launcher's words, with the
// options' arguments after it.
[[nodiscard]] testing::AssertionResult startAsNobody(PtySession& session,
                                                     std::string_view program,
                                                     const PtyOptions& options = {});
