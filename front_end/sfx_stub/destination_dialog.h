// The destination folder question: the proposed folder, editable, with a
// folder browser.
#pragma once

class DestinationDialog {
public:
    // Proposes initialFolder; the folder the user leaves is then folder().
    // Without a destination step the initial folder stays.  Cancel throws
    // vellox5::exception::Evacuation with an empty message.
    static void ask(const char* initialFolder);
    static const char* folder();

    // The folder buffer's size, NUL included: longer answers are cut.
    static constexpr unsigned kFolderSize = 260;
};
