// The destination folder question: the proposed folder, editable, with a
// folder browser.
#pragma once

#include <string>

class DestinationDialog {
public:
    // Proposes initialFolder and returns the folder the user leaves;
    // without a destination step the initial folder stays.  Cancel throws
    // vellox5::exception::Evacuation with an empty message.  title
    // replaces the caption unless empty.
    static std::string ask(const std::string& initialFolder, const std::string& title);
};
