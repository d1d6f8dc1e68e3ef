// TemporaryFolder: a new folder of its own under the system's temporary
// folder, for a package that runs its program from there, removed with
// everything in it when the run ends, whatever the outcome.
//
// Format notes: the removal never follows a link or junction: one found in
// the folder, left there by the program say, is removed itself and what
// it points to is never touched (where the system cannot remove a link
// without reaching what it points to, the link is left).  Whatever cannot
// be removed (a file another program keeps open) is left and logged.
#pragma once

#include <string>

class RunLog;

class TemporaryFolder {
public:
    // Makes the folder, readable by its owner alone where the system has
    // owners; io::Exception when no folder can be made.  log, when not
    // null, hears what the removal has to leave.
    explicit TemporaryFolder(RunLog* log);
    // Removes the folder and what it holds.
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    RunLog* log_;
};
