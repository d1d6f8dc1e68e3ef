// RunLog: the log of an unattended run (/LOG=FILE, --log FILE), lines of
// UTF-8 text appended to a file: each path made, the failure, the exit
// code.  Each line is written when it happens, so that a run that is
// killed leaves the lines up to then.
#pragma once

#include <string>

#include "file_system/platform.h"

class RunLog {
public:
    // Opens the file at path to append to it, making it when missing;
    // io::Exception ("cannot open the log PATH") when neither can be done.
    explicit RunLog(const std::string& path);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Appends text and the platform's line end.  A line that cannot be
    // written is lost: the log never fails the run it tells of.
    void line(const std::string& text);

private:
    io::platform::Handle file_ = io::platform::kNoHandle;
};
