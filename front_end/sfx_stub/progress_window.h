// The progress window: a bar, the name of the file being written and a
// Cancel button whose only effect is the cancel flag.
//
// There is one thread: the window sees its messages only while step()
// dispatches them (or while a modal dialog runs its own loop).
#pragma once

#include <cstdint>
#include <string>

class ProgressWindow {
public:
    // Makes and shows the window and clears the cancel flag; without a
    // progress step there is no window (no error).  A window that cannot be
    // made throws vellox5::exception::Evacuation with an empty message.
    // title replaces the caption unless empty.
    static void create(const std::string& title);
    // No effect when there is no window.
    static void destroy();
    // Sets up the bar for total expanded bytes.
    static void start(std::uint32_t total);
    // Moves the bar to done bytes and lets the window handle what is
    // pending; false when the user has cancelled.
    static bool step(std::uint32_t done);
    static void showName(const std::string& name);
    static bool cancelled();

    // Bar positions run from 0 to kBarRange; the divisor turns bytes into
    // positions: total / kBarRange, or 1 when that is 0.
    static constexpr std::uint32_t kBarRange = 100;
    static std::uint32_t divisorFor(std::uint32_t total) {
        return total / kBarRange != 0 ? total / kBarRange : 1;
    }
};
