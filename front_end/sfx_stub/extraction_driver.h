// ExtractionDriver: one extraction of the archive embedded in the running
// executable, under the progress window.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/unpacker.h"
#include "front_end/sfx_stub/settings_record.h"

class RunLog;

class ExtractionDriver {
public:
    // Where the password of an archive with encrypted entries comes from.
    enum class PasswordSource {
        dialog,         // the password dialog (on Linux its console stand-in)
        standardInput,  // one line of standard input
        none,           // nowhere: an archive with encrypted entries fails
    };

    // jobs: how many threads may decode at once (0: one for every processor).
    ExtractionDriver(std::string modulePath, std::string destination, bool quiet, unsigned jobs = 0)
        : modulePath_(std::move(modulePath)), destination_(std::move(destination)), quiet_(quiet) {
        unpacker_.setJobs(jobs);
    }

    void setPasswordSource(PasswordSource source) { passwordSource_ = source; }
    // The caption of the progress and password windows; empty: their own.
    void setTitle(std::string title) { title_ = std::move(title); }
    // The log that hears of each file made; none when null.
    void setLog(RunLog* log) { log_ = log; }
    // What becomes of files and folders that exist already (the package's
    // setting).
    void setOverwrite(sfx::OverwritePolicy policy);
    // The entry (its name in the archive) whose output path programPath()
    // tells after the run.
    void setProgramEntry(std::string name) { programEntry_ = std::move(name); }

    // Locates the archive, registers the front end's listeners, extracts
    // every entry below the destination and closes the archive.  Failures
    // leave as exceptions of the un::exception family.
    void run();
    // After a failure: which entry it came at, and its method (a second
    // line for the message), or nothing.
    std::string failedEntry() const { return unpacker_.file().description(); }
    // How many files were extracted.
    std::uint64_t filesMade() const { return filesMade_; }
    // Where the program entry's file was made; empty when it was not.
    const std::string& programPath() const { return programPath_; }

private:
    static bool onDecodeStart(void* driver);
    static bool onFileStart(std::uint32_t, void* driver);
    static bool onNameChanged(const char* path, void* driver);
    static bool onFileFinished(void* driver);

    std::string modulePath_;   // path of the running executable
    std::string destination_;  // the folder handed to the unpacker
    bool quiet_;               // no progress window
    PasswordSource passwordSource_ = PasswordSource::dialog;
    std::string title_;         // the package's, for the windows; empty: their own captions
    RunLog* log_ = nullptr;     // borrowed; none when null
    std::string programEntry_;  // the program's entry as named in the archive; empty: none
    std::string startedEntry_;  // the entry of the file being made, as named in the archive
    std::string startedPath_;   // and the path it is made at
    std::uint64_t filesMade_ = 0;
    std::string programPath_;   // where the program's entry was made; empty: it was not
    morva5::Unpacker unpacker_;
};
