// What a format reader tells the extraction pipeline of each entry, and how
// the pipeline gets an entry's bytes.  The pipeline knows nothing of the
// format: an entry is a folder or a file with a name, the description its
// listeners see, and data that the reader's EntrySource decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_info.h"

namespace stream {
class Output;
class ProgressListener;
}  // namespace stream

namespace morva5 {

struct PlannedEntry {
    bool folder = false;
    // The name output names are made from (resolveOutputName's argument):
    // UTF-8, "/" or "\\" between components, a folder's without its final
    // separator.
    std::string name;
    // The unpacker's record of the entry while it is extracted, all but its
    // output path (FileInfo::name), which the pipeline fills in.
    FileInfo description;
    std::uint32_t eventOffset = 0;             // the entry's argument of fileStarting
    std::uint64_t size = 0;                    // its declared size: the most its output may hold
    std::optional<std::uint64_t> modified;     // the file time to give it, if any
    std::optional<std::uint32_t> permissions;  // the mode bits to give it (before the creation mask), if any
    // Opening its data takes work of its own, worth a thread: a password's
    // keys derived anew for the entry (some 8,000 SHA-1 blocks for AES).
    bool costlyToOpen = false;
    // Its data is independent pieces, which several threads decode at once.
    bool pieced = false;
};

// One entry's data, found and checked, ready to decode.
class EntryData {
public:
    virtual ~EntryData() = default;
    // Decodes the entry into output, telling reports the positions (from
    // the entry's start) its bytes pass, the last one however the decoding
    // ends; checks the entry's size and checksum.  A failure is thrown after
    // writing what was decoded before it.
    virtual void decode(stream::Output& output, stream::ProgressListener& reports) = 0;

    // Data made of independent pieces (a writer's own index says so) gives
    // the lengths of their output here, in order; none for data that is one
    // stream.  Decoded one after another, each on its own, they give what
    // decode() gives, when they are what the index claims.
    virtual std::vector<std::uint64_t> pieces() const { return {}; }
    // Decodes piece number piece alone into output, exactly its length;
    // throws when it is not what the index claims (it does not end where
    // the index says, or reaches into an earlier piece), or damaged.
    // Distinct pieces may be decoded on distinct threads at once.
    virtual void decodePiece(std::size_t piece, stream::Output& output) { (void)piece, (void)output; }
    // After every piece was decoded: throws when the whole, whose CRC-32 is
    // given, is not the entry's.
    virtual void checkPieces(std::uint32_t crc32) { (void)crc32; }
};

class EntrySource {
public:
    virtual ~EntrySource() = default;
    // Whether open may be called from worker threads, several at once.
    virtual bool concurrent() const = 0;
    // The data of entry index, found and checked, a folder's too (nothing
    // of it is decoded); throws when it cannot be, before anything of the
    // entry is written.  onWorker: called by a worker thread (which reads
    // through an input of its own), not by the committing thread.
    virtual std::unique_ptr<EntryData> open(std::size_t index, bool onWorker) = 0;
};

}  // namespace morva5
