// ProgressLine: how far mksfx has come, on standard error when that is a
// terminal: files written of all, bytes read of all and the rate, redrawn
// in place at most ten times a second and cleared at the end.  Nothing at
// all when standard error goes elsewhere (a file, a pipe, a log).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sfx {

class ProgressLine {
public:
    ProgressLine(std::size_t files, std::uint64_t bytes);
    // Clears the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(std::size_t files, std::uint64_t bytes);

private:
    void draw(const std::string& text);

    const bool shown_;
    const std::size_t files_;   // in all
    const std::uint64_t bytes_;  // in all
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_ = start_;  // when the line was last drawn
    std::size_t width_ = 0;                                // of the line drawn, in characters
};

}  // namespace sfx
