#include "engine/unpacker.h"

#include "engine/exceptions.h"
#include "engine/format_kind.h"
#include "engine/zip_reader_factory.h"
#include "file_system/file_input.h"
#include "file_system/path.h"
#include "file_system/platform.h"
#include "file_system/random_file.h"
#include "streams/random_buffered_input.h"

namespace morva5 {

namespace {

// The archive is read through a buffer of this size during scan and decode.
constexpr std::uint32_t kArchiveBuffer = 65536;

}  // namespace

Unpacker::Unpacker() : readerFactory_(&makeZipReader) {}

// The reader goes first: it may still refer to the records.  The password
// wipes itself.
Unpacker::~Unpacker() {
    reader_.reset();
    archiveInput_.reset();
    archiveFile_.reset();
}

void Unpacker::open(const std::string& path) {
    identified_ = false;
    archive_.startOffset = 0;
    archive_.kind = kind::kNone;
    scanned_ = false;
    archive_.name = path;
    try {
        // Stored before it is opened, so that close() and the destructor
        // always find it.
        archiveFile_ = std::make_unique<io::random::File>();
        archiveFile_->open(path);
        archiveInput_ = std::make_unique<stream::FileInput>(archiveFile_.get());
        opened_ = true;
        archiveInput_->seek(0);
    } catch (const io::Exception& e) {
        opened_ = false;
        throw vellox5::exception::Input(e.message(), e.reason());
    }
}

void Unpacker::identify() {
    identified_ = true;
    archive_.kind = kind::kZip;
}

void Unpacker::scan() {
    if (!identified_) identify();
    if (!opened_) {
        throw vellox5::exception::BadArgument("call to scan an archive without an open archive");
    }
    reader_.reset();
    if (isDecodableKind(archive_.kind) && archive_.kind == kind::kZip) {
        reader_ = readerFactory_(*this, archive_.startOffset);
    }
    if (!reader_) throw vellox5::exception::UnsupportedFormat("archive format is not supported");
    runReader(false);
    scanned_ = true;
}

void Unpacker::decode() {
    if (!scanned_) scan();
    if (!opened_ || !isDecodableKind(archive_.kind)) {
        throw vellox5::exception::BadArgument("call to decode an archive without an open archive");
    }
    if (!reader_) throw vellox5::exception::UnsupportedFormat("archive format is not supported");
    try {
        runReader(true);
    } catch (...) {
        // A failed decode leaves reader and scan as they are; a retry
        // searches one byte further on.
        ++archive_.startOffset;
        throw;
    }
    reader_.reset();
    archive_.startOffset = nextArchiveOffset_;
    archiveInput_->seek(nextArchiveOffset_);
    scanned_ = false;
    nextArchiveOffset_ = static_cast<std::uint32_t>(archiveInput_->tell());
}

void Unpacker::close() {
    if (archiveInput_) {
        // The file is dropped even when closing it fails.
        std::unique_ptr<io::random::File> file = std::move(archiveFile_);
        std::unique_ptr<stream::FileInput> input = std::move(archiveInput_);
        opened_ = false;
        file->close();
        input->close();
    }
    opened_ = false;
}

bool Unpacker::isKnownKind(std::uint32_t kind) const { return morva5::isKnownKind(kind); }

bool Unpacker::isDecodableKind(std::uint32_t kind) const {
    return morva5::isDecodableKind(kind);
}

void Unpacker::runReader(bool decoding) {
    stream::RandomBufferedInput input(archiveInput_.get(), kArchiveBuffer);
    if (decoding) {
        reader_->decode(input, *archiveFile_);
    } else {
        reader_->scan(input, *archiveFile_);
    }
}

void Unpacker::settleDestination() {
    if (destination_.empty()) destination_ = archiveFolder();
}

// Format notes: the separator before the archive's name goes, unless it is
// a root's: the archive C:\setup.exe lies in C:\ (C: alone would be the
// drive's current folder), /setup in /.
std::string Unpacker::archiveFolder() const {
    std::string name = archive_.name;
    io::Path::absoluteName(name);
    std::string::size_type end = name.rfind(io::platform::kSeparator);
    if (end == std::string::npos) end = name.rfind(io::platform::kAlternateSeparator);
    if (end == std::string::npos) return std::string();
    const bool root = end == 0 || (end == 2 && name[1] == ':');
    return name.substr(0, root ? end + 1 : end);
}

}  // namespace morva5
