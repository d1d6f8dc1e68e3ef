// morva5::Staging: the folder in which a run writes its files before they
// are complete.  Each file is made there under a temporary name, written,
// stamped and closed, and only then moved to its place below the
// destination (FormatReader::placeOutputFile): a file never shows under
// its own name before it holds all its bytes, so a run that is killed
// leaves what is complete, and partial files here alone.
//
// The folder is made in the destination (the same volume, so that the move
// is a rename) when the run begins, before any other, under a name of its
// own, exclusively; it is held like every output folder.  When it cannot be
// made, every file fails at its creation, as it would in a destination
// that takes none.  The run removes it when it ends.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

#include "file_system/platform.h"

namespace io {
class File;
}

namespace morva5 {

class Staging {
public:
    // The folder's name in the destination, numbered (_1, ...) when taken.
    static constexpr const char* kFolderName = ".sfx-partial";

    // Makes the folder in destination, the held destination folder
    // (borrowed; it outlives this).
    explicit Staging(io::platform::Handle destination);
    // Removes the folder, when it was made and is empty.
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // Makes the staged file of entry index, open for writing.  Its name, for messages, is empty: it is told by
    // the output path it is meant for.  Raises io::OutputException.
    void create(io::File& file, std::size_t index);

private:
    io::platform::Handle destination_;             // where the folder is made; not owned
    io::platform::Handle folder_ = io::platform::kNoHandle;  // the folder, once made
    std::string name_;                             // its name in the destination
    std::exception_ptr failure_;                   // why it could not be made, if it could not
};

}  // namespace morva5
