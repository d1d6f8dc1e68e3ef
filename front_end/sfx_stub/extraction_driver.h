// ExtractionDriver: one extraction of the archive embedded in the running
// executable, under the progress window.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/unpacker.h"

class ExtractionDriver {
public:
    // jobs: how many threads may decode at once (0: one for every processor).
    ExtractionDriver(std::string modulePath, std::string destination, bool quiet, unsigned jobs = 0)
        : modulePath_(std::move(modulePath)), destination_(std::move(destination)), quiet_(quiet) {
        unpacker_.setJobs(jobs);
    }

    // Locates the archive, registers the front end's listeners, extracts
    // every entry below the destination and closes the archive.  Failures
    // leave as exceptions of the un::exception family.
    void run();
    // After a failure: which entry it came at, and its method (a second
    // line for the message), or nothing.
    std::string failedEntry() const { return unpacker_.file().description(); }

private:
    static bool onDecodeStart(void* driver);
    static bool onFileStart(std::uint32_t, void* driver);

    std::string modulePath_;   // path of the running executable
    std::string destination_;  // the folder handed to the unpacker
    bool quiet_;               // no progress window
    morva5::Unpacker unpacker_;
};
