// The first question of an interactive run: go on and extract, or stop.
#pragma once

class ConfirmationDialog {
public:
    // Returns when the user goes on (or when there is no confirmation step);
    // Cancel throws vellox5::exception::Evacuation with an empty message.
    static void ask();
};
