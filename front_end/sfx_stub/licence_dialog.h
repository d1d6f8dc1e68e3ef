// The licence of a package, to be accepted before anything is extracted.
#pragma once

#include <string>

class LicenceDialog {
public:
    // Shows the licence text (scrolling when long) with Accept and Decline,
    // and returns when it is accepted.  Decline, or a licence that cannot
    // be shown, throws vellox5::exception::Evacuation with an empty
    // message: nothing is extracted that was not accepted.  title replaces
    // the caption unless empty.
    static void ask(const std::string& title, const std::string& licence);
};
