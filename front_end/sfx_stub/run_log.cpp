#include "front_end/sfx_stub/run_log.h"

#include "engine/exceptions.h"

namespace {

// Text files end their lines as the platform's own tools do.
constexpr const char* kLineEnd = io::platform::kSeparator == '\\' ? "\r\n" : "\n";

}  // namespace

// Format notes: an existing file is opened, a missing one made only where
// the name is free (so that a file made meanwhile is appended to, not
// emptied), then opened as an existing one, so that others may read it
// while the run writes.
RunLog::RunLog(const std::string& path) {
    using io::platform::OpenMode;
    file_ = io::platform::openFile(path, OpenMode::readWrite);
    if (file_ == io::platform::kNoHandle) {
        const io::platform::Handle made = io::platform::openFile(path, OpenMode::createNew);
        if (made != io::platform::kNoHandle) io::platform::closeFile(made);
        file_ = io::platform::openFile(path, OpenMode::readWrite);
    }
    std::uint64_t end = 0;
    if (file_ == io::platform::kNoHandle || !io::platform::fileSize(file_, end) ||
        !io::platform::setFilePosition(file_, end)) {
        if (file_ != io::platform::kNoHandle) io::platform::closeFile(file_);
        throw io::OutputException("cannot open the log " + path);
    }
}

RunLog::~RunLog() { io::platform::closeFile(file_); }

void RunLog::line(const std::string& text) {
    const std::string whole = text + kLineEnd;
    io::platform::writeFile(file_, whole.data(), static_cast<std::uint32_t>(whole.size()));
}
