// morva5::FileFinisher: a thread that sets the time of files the
// committing thread has written whole and closes them, so that the next
// file is made while the last one is closed: on Windows an antivirus scans
// a new file when it is closed, which then holds up this thread, not the
// extraction.
//
// Rules of the finisher (besides the lookahead's decoders the only other
// thread of an extraction):
//
// - The committing thread alone calls hand() and finish().  It hands over a
//   file once every byte of it is written and its progress told; from then
//   on the file is the finisher's, and the committing thread raises the
//   entry's fileFinished at once.
// - The finisher thread alone stamps and closes the files handed over, in
//   the order they came, through their handles only.  A time that cannot be
//   set leaves the file as it is, as on one thread.  A close that fails is
//   kept, the first in the files' order, for finish() to give back: its
//   file's bytes were all written, so it stays, and the run ends with that
//   failure once every entry is extracted (ExtractionPipeline raises it
//   then, also when it closed the files itself), since a failure raised at
//   its entry would come after the events of later ones.
// - At most kFiles files are handed over and not yet closed (each an open
//   handle): hand() waits for room.  A wake is a system call: the finisher
//   is woken only when it waits for a file, the committing thread only
//   when it waits for room or in finish().
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "file_system/file.h"
#include "file_system/threads.h"

namespace morva5 {

class FileFinisher {
public:
    static constexpr std::size_t kFiles = 64;
    // The finisher, waiting, is woken once this many files wait for it (or
    // at finish()): a wake for every small file would cost more than it
    // takes off the committing thread.
    static constexpr std::size_t kWakeBatch = 16;

    // The thread starts at once.
    FileFinisher();
    // Finishes what was handed over and joins the thread.
    ~FileFinisher();
    FileFinisher(const FileFinisher&) = delete;
    FileFinisher& operator=(const FileFinisher&) = delete;

    // Hands over a file written whole, to get the modification time given
    // (if any) and be closed; waits while kFiles are in hand.
    void hand(std::unique_ptr<io::File> file, std::optional<std::uint64_t> modified);
    // Waits until every file handed over is closed; the first failure of a
    // close, or none.
    std::exception_ptr finish();

private:
    struct Handed {
        std::unique_ptr<io::File> file;
        std::optional<std::uint64_t> modified;
    };

    void serve();  // the finisher thread's loop

    io::Mutex mutex_;               // guards everything below
    io::Condition work_;            // for the finisher: a file handed over, or stop
    io::Condition room_;            // for the committing thread: a file closed
    std::deque<Handed> queue_;      // handed over, not yet taken by the finisher
    std::size_t inHand_ = 0;        // handed over and not yet closed
    bool finisherWaits_ = false;    // the finisher waits on work_
    bool committerWaits_ = false;   // the committing thread waits on room_
    std::exception_ptr failure_;    // the first close that failed
    bool stopping_ = false;

    std::unique_ptr<io::Thread> thread_;  // last: it starts when all else is ready
};

}  // namespace morva5
