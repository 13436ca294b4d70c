#pragma once

#include <gio/gio.h>

#include <optional>

namespace qv::command_line {

// The options the program takes, with the summary --help prints, added to `app`.
void addOptions(GApplication* app);

// Answers what needs no window (--version, --help, an option the program lacks) before the
// toolkit opens the display: the exit status, or nothing when the program is to start.
std::optional<int> answerWithoutDisplay(int argc, char** argv);

}  // namespace qv::command_line
