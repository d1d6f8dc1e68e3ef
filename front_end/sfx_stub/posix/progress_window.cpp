#include "front_end/sfx_stub/progress_window.h"

#include "front_end/sfx_stub/posix/console.h"
#include "front_end/sfx_stub/posix/terminal_text.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

bool shown = false;          // the stand-in of the window exists
bool drawing = false;        // standard error is a terminal: the bar is drawn
std::uint32_t divisor = 1;   // expanded bytes per bar position (1 until the total is known)
std::uint32_t position = 0;  // the bar's position, 0 to kBarRange
std::string name;            // the file being written
std::size_t drawnWidth = 0;  // columns of the last line drawn

constexpr std::size_t kBarWidth = 30;
constexpr std::size_t kNameWidth = 40;

// One line: [#####.....] 37% name (the name's end when it is long).  Cut
// and padded in the columns the text takes on the terminal, not in bytes:
// a cut falls between characters, and the blanks behind a shorter line
// cover all of the longer one before it.
void draw() {
    if (!drawing) return;
    const std::uint32_t shownPosition = position > ProgressWindow::kBarRange ? ProgressWindow::kBarRange : position;
    const std::size_t filled = shownPosition * kBarWidth / ProgressWindow::kBarRange;
    std::string line = "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
    line += std::to_string(shownPosition) + "% ";
    if (sfx::console::columns(name) > kNameWidth) {
        line += "...";
        line += sfx::console::lastColumns(name, kNameWidth - 3);
    } else {
        line += name;
    }
    const std::size_t width = sfx::console::columns(line) - 1;  // the carriage return takes none
    if (width < drawnWidth) line += std::string(drawnWidth - width, ' ');
    drawnWidth = width;
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void ProgressWindow::create(const std::string&) {
    if (!sfx::console::stepShown(sfx::kProgressStep)) return;
    shown = true;
    drawing = isatty(STDERR_FILENO) != 0;
}

void ProgressWindow::destroy() {
    if (!shown) return;
    if (drawing && drawnWidth != 0) std::fputc('\n', stderr);
    shown = false;
    drawing = false;
}

void ProgressWindow::start(std::uint32_t total) {
    divisor = divisorFor(total);
    position = 0;
    draw();
}

bool ProgressWindow::step(std::uint32_t done) {
    if (cancelled()) return false;
    if (done != 0 && shown) {
        const std::uint32_t next = done / divisor;
        if (next != position) {
            position = next;
            draw();
        }
    }
    return true;
}

void ProgressWindow::showName(const std::string& text) {
    if (!shown) return;
    name = text;
    draw();
}

// Ctrl-C is this stand-in's Cancel button.
bool ProgressWindow::cancelled() { return sfx::console::interrupted(); }
