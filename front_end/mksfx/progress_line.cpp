/*
 * Redraws one status line on a terminal in place and blanks it on destruction. Each update passes
 * a time gate, then draw() overwrites the old text and records the new width, which tells the next
 * draw and the destructor how much to erase.
 */
#include "front_end/mksfx/progress_line.h"

#include "file_system/platform.h"
#include "front_end/mksfx/builder_platform.h"

#include <cstdio>

namespace sfx {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string mebibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1 << 20));
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::size_t files, std::uint64_t bytes)
    : shown_(platform::errorIsTerminal()), files_(files), bytes_(bytes) {}

ProgressLine::~ProgressLine() {
    if (width_ == 0) return;
    // A carriage return, width_ spaces and another carriage return: the old text is gone and the
    // cursor is back in the first column.
    std::string blank(width_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    io::platform::writeText(io::platform::TextStream::error, blank);
}

void ProgressLine::update(std::size_t files, std::uint64_t bytes) {
    const auto now = std::chrono::steady_clock::now();
    // drawn_ begins as start_, so the first line comes 100 ms after the start or later, and
    // seconds below cannot be 0.
    if (!shown_ || now - drawn_ < kRedrawInterval) return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    draw("mksfx: " + std::to_string(files) + " of " + std::to_string(files_) + " files, " + mebibytes(bytes) +
         " of " + mebibytes(bytes_) + " MiB, " + mebibytes(static_cast<std::uint64_t>(bytes / seconds)) + " MiB/s");
}

// The line is ASCII: its length in bytes is its width on the terminal.
void ProgressLine::draw(const std::string& text) {
    const std::size_t padding = width_ > text.size() ? width_ - text.size() : 0;
    io::platform::writeText(io::platform::TextStream::error, "\r" + text + std::string(padding, ' '));
    width_ = text.size();
}

}  // namespace sfx
