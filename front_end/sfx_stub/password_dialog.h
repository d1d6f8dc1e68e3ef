// The password question, asked once for an archive with encrypted entries.
#pragma once

class PasswordDialog {
public:
    // Without a password step the password stays as it was (empty).
    // Cancel throws vellox5::exception::Evacuation with an empty message.
    static void ask();
    static const char* password();
    // Overwrites the password buffer with zeros, once its text has been
    // handed on.
    static void wipe();

    // The password buffer's size, NUL included.
    static constexpr unsigned kPasswordSize = 4096;
};
