// The first question of an interactive run: go on and extract, or stop.
#pragma once

#include <string>

class ConfirmationDialog {
public:
    // Returns when the user goes on (or when there is no confirmation step);
    // Cancel throws vellox5::exception::Evacuation with an empty message.
    // title replaces the caption and text the question, unless empty.
    static void ask(const std::string& title, const std::string& text);
};
