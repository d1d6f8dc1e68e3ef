// morva5::FileWriter: a thread that writes the files of entries decoded
// into memory, sets their time and permissions and closes them, off the
// committing thread, which meanwhile goes on to the next entries' events
// and files.  Closing matters most: on Windows an antivirus scans each new
// file as it is closed, and that wait now holds up this thread, not the
// extraction.
//
// Rules of the writer (besides the pool's workers, zip/entry_pool.h, and a
// large entry's pipeline, zip/pipelined_output.h, the only other thread of
// an extraction):
//
// - The committing thread alone calls hand() and settle().  It creates
//   each file (after the entry's fileStarting, under the name it resolved)
//   and hands it over, open, with its bytes.  From then on the file and
//   its bytes are the writer's: the committing thread touches them again
//   only when settle() gives them back after a failure.
// - The writer thread alone writes, stamps and closes the files handed
//   over, one at a time, in the order they were handed over.  It raises no
//   event and uses nothing but the file's handle (never its folder's).
// - At most the byte budget and the file budget are handed over and not
//   yet closed (one file always may): hand() waits for room, so memory
//   and open handles stay bounded.
// - A failure (a write or the close; the time and the permissions count for
//   nothing, as on the committing thread) stops the writer at that file:
//   it keeps the exception and touches no later file.  hand() then still
//   takes files, unwritten, but says that the writer stopped; settle()
//   waits until the writer is idle and gives back the failure with the
//   failing file and every later one, for the committing thread to raise
//   the failure as that entry's and to delete the files.
// - Wakes are few, each being a system call: the writer is woken only when
//   it waits for a file, the committing thread only when it waits for room
//   or in settle().
// - The destructor lets the writer finish what was handed over (or stop at
//   a failure) and joins it; files given back by nobody are closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "engine/file_info.h"
#include "file_system/file.h"
#include "file_system/threads.h"
#include "zip/flight_budget.h"

namespace morva5 {

// A file handed to the writer.
struct HandedFile {
    std::unique_ptr<io::File> file;            // open, made for the entry
    std::vector<std::uint8_t> bytes;           // everything it is to hold
    std::optional<std::uint64_t> modified;     // the file time to set, if any
    std::optional<std::uint32_t> permissions;  // the mode bits to set (creation mask applied), if any
    FileInfo description;                      // the unpacker's record of the entry, for its failure
};

// What settle() gives back: nothing, or a failure with the failing file
// first (closed) and the files handed over after it, never written.
struct WriterFailure {
    std::exception_ptr exception;
    std::vector<HandedFile> files;
};

class FileWriter {
public:
    // The thread starts at once.
    FileWriter(std::uint64_t byteBudget, std::size_t fileBudget);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Hands a file over, first waiting for room; false when the writer has
    // stopped at a failure (the file is then kept, unwritten, for settle()).
    bool hand(HandedFile file);
    // Waits until every file handed over is closed, or the writer has
    // stopped at a failure, and gives that failure back, once (the writer
    // writes nothing more).
    WriterFailure settle();

private:
    // The writer thread's loop.
    void serve();
    // Writes, stamps and closes one file.
    static void writeOut(HandedFile& handed);

    io::Mutex mutex_;              // guards everything below
    io::Condition work_;           // for the writer: a file was handed over, or the writer stops
    io::Condition room_;           // for the committing thread: a file was closed, or the writer failed
    std::deque<HandedFile> queue_; // handed over and not yet taken by the writer, in order
    FlightBudget budget_;          // bytes of the files handed over and not yet closed
    bool writing_ = false;         // the writer has a file in hand
    bool writerWaits_ = false;     // the writer waits for work_
    bool committerWaits_ = false;  // the committing thread waits for room_
    std::exception_ptr failure_;   // where the writer stopped, if it did
    std::optional<HandedFile> failed_;  // the failing file, until settle() gives it back
    bool stopping_ = false;

    std::unique_ptr<io::Thread> writer_;  // last: it starts when all else is ready
};

}  // namespace morva5
