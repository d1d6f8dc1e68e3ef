// morva5::Unpacker: the archive engine's top object.
//
// It opens an archive file, takes its format kind (always Zip here), makes
// the reader for that kind, lets it scan the directory and decode every
// entry below the destination folder, and closes the file.  It holds the
// settings readers consult (destination, password), the records of the
// archive and its current entry, and the events listeners use to follow
// and steer the work.
//
// Use: open(path), set archive().startOffset, decode(), close().  decode
// scans first when needed, and scan identifies first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/archive_info.h"
#include "engine/events.h"
#include "engine/file_info.h"
#include "engine/folder_info.h"
#include "engine/format_reader.h"
#include "engine/wiped_string.h"

namespace io::random {
class File;
}  // namespace io::random

namespace stream {
class FileInput;
}  // namespace stream

namespace morva5 {

// What extraction does with a name that exists already.
enum class OverwritePolicy {
    never,    // nothing is overwritten: a taken name gets a numbered variant
    replace,  // files are replaced once the new one is complete, folders merged
    newer,    // as replace, but only where the entry is more than 2 s newer; else the file stays
};

class Unpacker {
public:
    // Makes the reader for a Zip archive; see engine/zip_reader_factory.h.
    using ReaderFactory = std::unique_ptr<FormatReader> (*)(Unpacker& unpacker,
                                                            std::uint32_t startOffset);

    Unpacker();
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;
    virtual ~Unpacker();

    // Opens the archive file for reading; resets the start offset to 0 and
    // the kind to none.  A file-system failure becomes
    // vellox5::exception::Input with the same message.
    virtual void open(const std::string& path);
    // Takes the archive to be a Zip archive; the data is not inspected.
    virtual void identify();
    // Makes a fresh reader and lets it read the archive's directory.
    virtual void scan();
    // Extracts every entry, scanning first when needed, and prepares for an
    // archive that may follow in the same file.
    virtual void decode();
    // Closes the archive file; the reader, settings and records stay.
    virtual void close();
    virtual bool isKnownKind(std::uint32_t kind) const;
    virtual bool isDecodableKind(std::uint32_t kind) const;

    Events& events() { return events_; }

    // The folder under which output is created; empty means the folder that
    // holds the archive.
    const std::string& destination() const { return destination_; }
    void setDestination(const std::string& destination) { destination_ = destination; }
    // Makes an empty destination the folder that holds the archive.  The
    // reader calls it when its decode starts, after the decodeStarting
    // listeners, which may hand over the destination, have been asked.
    void settleDestination();

    const WipedString& password() const { return password_; }
    void setPassword(const WipedString& password) { password_ = password; }

    OverwritePolicy overwrite() const { return overwrite_; }
    void setOverwrite(OverwritePolicy policy) { overwrite_ = policy; }

    // How many threads may decode at once: 1 decodes on the extracting
    // thread alone; 0 (the default) means one for every processor, up to
    // four.
    unsigned jobs() const { return jobs_; }
    void setJobs(unsigned jobs) { jobs_ = jobs; }

    ArchiveInfo& archive() { return archive_; }
    FileInfo& file() { return file_; }
    const FileInfo& file() const { return file_; }
    FolderInfo& folder() { return folder_; }

    // Where a following archive in the same file would begin.
    std::uint32_t nextArchiveOffset() const { return nextArchiveOffset_; }
    void setNextArchiveOffset(std::uint32_t offset) { nextArchiveOffset_ = offset; }

    bool isOpen() const { return opened_; }
    bool isScanned() const { return scanned_; }
    bool isIdentified() const { return identified_; }

    // Replaces the Zip reader's maker (tests use a small reader of their own).
    void setReaderFactory(ReaderFactory factory) { readerFactory_ = factory; }

private:
    // Runs the reader's scan or decode over a fresh 64 KiB buffered input.
    void runReader(bool decoding);
    // The folder that holds the archive file, for an empty destination.
    std::string archiveFolder() const;

    Events events_;
    std::string destination_ = ".";
    WipedString password_;
    ArchiveInfo archive_;
    FileInfo file_;
    FolderInfo folder_;
    std::uint32_t nextArchiveOffset_ = 0;
    unsigned jobs_ = 0;
    OverwritePolicy overwrite_ = OverwritePolicy::never;
    std::unique_ptr<FormatReader> reader_;              // made by the last scan
    std::unique_ptr<io::random::File> archiveFile_;     // the open archive
    std::unique_ptr<stream::FileInput> archiveInput_;   // reads archiveFile_; does not own it
    bool opened_ = false;      // archiveFile_ is open
    bool identified_ = false;  // archive_.kind is decided since the last open
    bool scanned_ = false;     // reader_ has scanned and not yet decoded
    ReaderFactory readerFactory_;  // makes the Zip reader
};

}  // namespace morva5
