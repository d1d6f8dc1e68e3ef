// The password question, asked once for an archive with encrypted entries.
#pragma once

#include <string>

#include "engine/wiped_string.h"

class PasswordDialog {
public:
    // Without a password step the password stays as it was (empty).
    // Cancel throws vellox5::exception::Evacuation with an empty message.
    // title replaces the caption unless empty.
    static void ask(const std::string& title);
    static const char* password();
    // Overwrites the password buffer with zeros, once its text has been
    // handed on.
    static void wipe();

    // The password buffer's size: the longest password and its NUL.
    static constexpr unsigned kPasswordSize = morva5::kLongestPassword + 1;
};
