/*
 * Keeps the typed password in one static buffer: ask fills it, password lends a pointer into it
 * and wipe zeroes it, so callers copy the text before wiping.
 */
#include "front_end/sfx_stub/password_dialog.h"

#include "engine/exceptions.h"
#include "front_end/sfx_stub/posix/console.h"

#include <algorithm>
#include <iterator>
#include <cstring>

namespace {

char passwordBuffer[PasswordDialog::kPasswordSize];

}  // namespace

// The console stand-in: read without echo; the end of the input or Ctrl-C
// is Cancel.
void PasswordDialog::ask(const std::string&) {
    if (!sfx::console::stepShown(sfx::kPasswordStep)) return;
    bool cut = false;
    std::optional<std::string> answer =
        sfx::console::ask("Enter the password: ", morva5::kLongestPassword, false, &cut);
    if (!answer) throw vellox5::exception::Evacuation("");
    if (cut) {
        std::fill(answer->begin(), answer->end(), '\0');
        // The prompt reports only that bytes were dropped, not how many, so one past the limit
        // stands for the length.
        morva5::checkPasswordLength(morva5::kLongestPassword + 1);
    }
    // The answer has at most kLongestPassword bytes, so its NUL still fits the buffer.
    std::memcpy(passwordBuffer, answer->c_str(), answer->size() + 1);
    std::fill(answer->begin(), answer->end(), '\0');
}

const char* PasswordDialog::password() { return passwordBuffer; }

void PasswordDialog::wipe() { std::fill(std::begin(passwordBuffer), std::end(passwordBuffer), '\0'); }
