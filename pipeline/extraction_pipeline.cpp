#include "pipeline/extraction_pipeline.h"

#include <algorithm>

#include "engine/exceptions.h"
#include "engine/format_reader.h"
#include "engine/progress_query.h"
#include "engine/unpacker.h"
#include "file_system/file.h"
#include "file_system/threads.h"
#include "pipeline/block_output.h"
#include "pipeline/lookahead.h"

namespace morva5 {

namespace {

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > ~std::uint64_t{0} - b ? ~std::uint64_t{0} : a + b;
}

[[noreturn]] void cancel() { throw vellox5::exception::Evacuation(""); }

}  // namespace

ExtractionPipeline::ExtractionPipeline(Unpacker& unpacker, FormatReader& output, unsigned jobs)
    : unpacker_(unpacker),
      output_(output),
      requestedJobs_(jobs) {}

ExtractionPipeline::~ExtractionPipeline() = default;

unsigned ExtractionPipeline::defaultJobs(const std::vector<PlannedEntry>& entries) {
    const auto any = [&](bool PlannedEntry::*property) {
        return std::any_of(entries.begin(), entries.end(), [&](const PlannedEntry& entry) { return entry.*property; });
    };
    if (any(&PlannedEntry::costlyToOpen)) return io::processorCount();
    return std::min(io::processorCount(), any(&PlannedEntry::pieced) ? kPiecedJobLimit : kDefaultJobLimit);
}

void ExtractionPipeline::run(const std::vector<PlannedEntry>& entries, EntrySource& source) {
    jobs_ = requestedJobs_ != 0 ? requestedJobs_ : defaultJobs(entries);
    expandedSoFar_ = 0;
    std::vector<std::size_t> files;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].folder) files.push_back(i);
    }
    if (jobs_ >= 2 && source.concurrent() && !files.empty()) {
        lookahead_ = std::make_unique<Lookahead>(entries, std::move(files), source, jobs_);
    }
    if (jobs_ >= 2) finisher_ = std::make_unique<FileFinisher>();
    closeFailure_ = nullptr;
    try {
        for (std::size_t index = 0; index < entries.size(); ++index) {
            if (entries[index].folder) {
                extractFolder(index, entries[index], source);
            } else {
                extractFile(index, entries[index], source);
            }
        }
    } catch (...) {
        lookahead_.reset();
        finisher_.reset();
        throw;
    }
    lookahead_.reset();
    std::exception_ptr closing = finisher_ ? finisher_->finish() : nullptr;
    finisher_.reset();
    if (!closing) closing = closeFailure_;
    if (closing) std::rethrow_exception(closing);
}

// Format notes: a folder entry whose name leaves nothing to create ("./",
// "/") names the destination itself, which needs no folder.  The progress
// query follows every folder entry, so that a Cancel is seen during an
// archive of folders alone.
void ExtractionPipeline::extractFolder(std::size_t index, const PlannedEntry& entry, EntrySource& source) {
    source.open(index, false);
    std::string path = output_.resolveOutputName(entry.name);
    if (!path.empty()) {
        output_.createOutputFolder(path, kCreateAttempts);
        if (entry.permissions) output_.deferFolderPermissions(path, *entry.permissions);
    }
    if (!askProgress(unpacker_, expandedSoFar_)) cancel();
}

// Format notes: the entry's data is found before the listeners hear of it,
// so that an entry whose data is missing fails before fileStarting.  The
// file is made with its permissions; a failure while it is written counts
// as a failure of the file, which the removePartialOutput listeners may let
// stay or have deleted; written whole, it is stamped and closed
// (finishFile).
void ExtractionPipeline::extractFile(std::size_t index, const PlannedEntry& entry, EntrySource& source) {
    Lookahead* const ahead = lookahead_.get();
    std::unique_ptr<EntryData> data;
    if (ahead) {
        if (std::exception_ptr failure = ahead->openFailureOf(index)) std::rethrow_exception(failure);
    } else {
        data = source.open(index, false);
    }
    if (!startFile(entry)) {
        if (ahead) ahead->finish(index);
        expandedSoFar_ = saturatingSum(expandedSoFar_, entry.size);
        if (!askProgress(unpacker_, expandedSoFar_)) cancel();
        return;
    }
    auto file = std::make_unique<io::File>();
    std::string path = unpacker_.file().name;
    const ExistingFile existing = output_.createOutputFile(*file, path, kCreateAttempts, entry.permissions, entry.modified);
    unpacker_.file().existing = existing;
    if (existing == ExistingFile::kept) {
        if (ahead) ahead->finish(index);
        expandedSoFar_ = saturatingSum(expandedSoFar_, entry.size);
        if (!askProgress(unpacker_, expandedSoFar_)) cancel();
    } else {
        try {
            fill(index, entry, ahead, data.get(), *file);
            // A file that replaces another is closed here, then put in its
            // place, which may fail as the file's own failure.
            if (existing == ExistingFile::replaced) {
                if (entry.modified) file->setModificationFileTime(*entry.modified);
                file->close();
                output_.replaceOutputFile(*file, path);
            }
        } catch (...) {
            abandonFile(*file, existing == ExistingFile::replaced, std::current_exception());
        }
        if (existing != ExistingFile::replaced) finishFile(std::move(file), entry);
        expandedSoFar_ = saturatingSum(expandedSoFar_, entry.size);
    }
    unpacker_.events().fileFinished.notify();
    unpacker_.file().reset();
}

bool ExtractionPipeline::startFile(const PlannedEntry& entry) {
    FileInfo& info = unpacker_.file();
    info = entry.description;
    info.name = output_.resolveOutputName(entry.name);
    // A file needs a name: one of which nothing remains ("..", "/.") can be
    // created nowhere, and its data must not vanish without a word.
    if (info.name.empty()) {
        throw vellox5::exception::Output("cannot create an output file in morva5::FormatReader::createOutputFile()");
    }
    return unpacker_.events().fileStarting.ask(entry.eventOffset);
}

// Format notes: a failing write or a cancel stops the decoding at its
// block; a decoding that fails still has the bytes decoded before it
// written and told (its last block), and then its failure raised.  Blocks
// from the lookahead are the same blocks, and take the same course.
void ExtractionPipeline::fill(std::size_t index, const PlannedEntry& entry, Lookahead* ahead, EntryData* data,
                              io::File& file) {
    if (ahead) {
        std::exception_ptr failure;
        try {
            Block block;
            while (ahead->next(index, block)) {
                writeBlock(file, block);
                ahead->spare(std::move(block.bytes));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        const std::exception_ptr decoding = ahead->finish(index);
        if (failure) std::rethrow_exception(failure);
        if (decoding) std::rethrow_exception(decoding);
        return;
    }
    bool stopped = false;  // by a failing write or a cancel
    BlockOutput blocks(
        entry.size,
        [&](Block& block) {
            try {
                writeBlock(file, block);
            } catch (...) {
                stopped = true;
                throw;
            }
        },
        data->pieces().empty() ? BlockOutput::Reports::decoded : BlockOutput::Reports::perBlock);
    std::exception_ptr failure;
    try {
        data->decode(blocks, blocks);
    } catch (...) {
        failure = std::current_exception();
    }
    if (stopped) std::rethrow_exception(failure);
    blocks.finish();
    if (failure) std::rethrow_exception(failure);
}

void ExtractionPipeline::writeBlock(io::File& file, const Block& block) {
    file.write(block.bytes.data(), static_cast<std::uint32_t>(block.bytes.size()));
    for (const std::uint64_t position : block.reports) {
        if (!askProgress(unpacker_, saturatingSum(expandedSoFar_, position))) cancel();
    }
}

void ExtractionPipeline::finishFile(std::unique_ptr<io::File> file, const PlannedEntry& entry) {
    if (finisher_) {
        finisher_->hand(std::move(file), entry.modified);
        return;
    }
    // Through the open file: by name it could reach another file now.
    if (entry.modified) file->setModificationFileTime(*entry.modified);
    try {
        file->close();
    } catch (...) {
        if (!closeFailure_) closeFailure_ = std::current_exception();
    }
}

// Format notes: a file that was to replace another is always deleted: the
// old one stays as it was, with nothing beside it.
void ExtractionPipeline::abandonFile(io::File& file, bool replacing, std::exception_ptr failure) {
    try {
        file.close();
    } catch (const un::exception&) {
    }
    if (replacing || unpacker_.events().removePartialOutput.ask()) file.unlink(false);
    std::rethrow_exception(failure);
}

}  // namespace morva5
