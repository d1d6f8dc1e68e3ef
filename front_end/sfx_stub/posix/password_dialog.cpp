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
void PasswordDialog::ask() {
    if (!sfx::console::stepShown(sfx::kPasswordStep)) return;
    std::optional<std::string> answer = sfx::console::ask("Enter the password: ", kPasswordSize - 1, false);
    if (!answer) throw vellox5::exception::Evacuation("");
    std::memcpy(passwordBuffer, answer->c_str(), answer->size() + 1);
    std::fill(answer->begin(), answer->end(), '\0');
}

const char* PasswordDialog::password() { return passwordBuffer; }

void PasswordDialog::wipe() { std::fill(std::begin(passwordBuffer), std::end(passwordBuffer), '\0'); }
