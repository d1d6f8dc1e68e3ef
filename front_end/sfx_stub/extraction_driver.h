// ExtractionDriver: one extraction of the archive embedded in the running
// executable, under the progress window.
#pragma once

namespace morva5 {
class Unpacker;
}

class ExtractionDriver {
public:
    ExtractionDriver(const char* modulePath, bool quiet) : modulePath_(modulePath), quiet_(quiet) {}

    // Locates the archive, registers the front end's listeners, extracts
    // every entry below the destination and closes the archive.  Failures
    // leave as exceptions of the un::exception family.
    void run();

    // The one unpacker of the process and the folder handed to it.
    static morva5::Unpacker& unpacker();
    static char* destination();
    static constexpr unsigned kDestinationSize = 260;

private:
    const char* modulePath_;  // path of the running executable; not owned
    bool quiet_;              // no progress window
};
