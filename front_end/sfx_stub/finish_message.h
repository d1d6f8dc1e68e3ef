// The last word of an interactive run whose package asks for it: how many
// files went where.
#pragma once

#include <cstdint>
#include <string>

class FinishMessage {
public:
    // "N files extracted to FOLDER", with OK and Open folder (Explorer) on
    // Windows, on standard error on Linux.  title replaces the caption
    // unless empty.
    static void show(const std::string& title, std::uint64_t files, const std::string& folder);

    // The message's text.
    static std::string text(std::uint64_t files, const std::string& folder);
};
