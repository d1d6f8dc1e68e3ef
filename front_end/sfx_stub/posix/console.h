// The Linux stub's console: its built-in settings record, line prompts on
// standard input and error, and Ctrl-C as the Cancel button.
#pragma once

#include "front_end/sfx_stub/stub_settings.h"

#include <optional>
#include <string>

namespace sfx::console {

// The patchable settings record of this binary.
const StubSettings& settings();
bool stepShown(Step step);

// Shows prompt on standard error and reads one line from standard input
// (without its line end), at most maximum bytes of it (cut, when given,
// tells whether there was more).  Nothing when the input ends or an
// interrupt (io::platform::catchInterrupts) ends the wait.  With echo
// false and a terminal as input, the typed characters are not shown.
std::optional<std::string> ask(const std::string& prompt, std::size_t maximum, bool echo = true,
                               bool* cut = nullptr);

// Asks question and reads the answer: true for y or yes (either case of
// the first letter), false for anything else, the end of the input and
// Ctrl-C among it.
bool askYes(const std::string& question);

// Whether Ctrl-C, or a signal like it, came: the Cancel button.
bool interrupted();

}  // namespace sfx::console
