#include "pipeline/extraction_pipeline.h"

#include <algorithm>

#include "engine/exceptions.h"
#include "engine/format_reader.h"
#include "engine/progress_query.h"
#include "engine/unpacker.h"
#include "file_system/file.h"
#include "file_system/platform.h"
#include "file_system/threads.h"
#include "pipeline/block_output.h"
#include "pipeline/lookahead.h"
#include "pipeline/staging.h"

namespace morva5 {

namespace {

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > ~std::uint64_t{0} - b ? ~std::uint64_t{0} : a + b;
}

[[noreturn]] void cancel() { throw vellox5::exception::Evacuation(""); }

// Raises a failure of a staged file, whose messages leave its name out,
// with the output path it was meant for.
[[noreturn]] void raiseNamed(std::exception_ptr failure, const std::string& path) {
    try {
        std::rethrow_exception(failure);
    } catch (const io::OutputException& e) {
        throw io::OutputException(e.message() + path);
    } catch (const io::InputException& e) {
        throw io::InputException(e.message() + path);
    } catch (const io::Exception& e) {
        throw io::Exception(e.message() + path);
    }
}

}  // namespace

ExtractionPipeline::ExtractionPipeline(Unpacker& unpacker, FormatReader& output, unsigned jobs)
    : unpacker_(unpacker),
      output_(output),
      jobs_(jobs != 0 ? jobs : std::min(io::processorCount(), kDefaultJobLimit)) {}

ExtractionPipeline::~ExtractionPipeline() = default;

void ExtractionPipeline::run(const std::vector<PlannedEntry>& entries, EntrySource& source) {
    expandedSoFar_ = 0;
    staging_ = std::make_unique<Staging>(output_.destinationFolder());
    std::vector<std::size_t> files;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].folder) files.push_back(i);
    }
    if (jobs_ >= 2 && source.concurrent() && !files.empty()) {
        lookahead_ = std::make_unique<Lookahead>(entries, std::move(files), source, *staging_, jobs_);
    }
    std::size_t index = 0;
    try {
        for (; index < entries.size(); ++index) {
            if (entries[index].folder) {
                extractFolder(index, entries[index], source);
            } else {
                extractFile(index, entries[index], source);
            }
        }
    } catch (...) {
        // What the threads made for this entry and later ones goes first.
        if (lookahead_) goOnAlone(index);
        staging_.reset();
        throw;
    }
    lookahead_.reset();
    staging_.reset();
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
// folders above the file are made before the file, which is made, written,
// stamped and closed in the staging folder and then put in its place.
void ExtractionPipeline::extractFile(std::size_t index, const PlannedEntry& entry, EntrySource& source) {
    std::unique_ptr<EntryData> data;
    if (lookahead_) {
        if (std::exception_ptr failure = lookahead_->openFailureOf(index)) std::rethrow_exception(failure);
    } else {
        data = source.open(index, false);
    }
    if (!startFile(entry)) {
        // What the threads made for it would have to be undone: from here on
        // this thread goes alone.
        if (lookahead_) goOnAlone(index);
        expandedSoFar_ = saturatingSum(expandedSoFar_, entry.size);
        if (!askProgress(unpacker_, expandedSoFar_)) cancel();
        return;
    }
    const bool belowDestination = output_.makeOutputFolders(unpacker_.file().name);
    if (lookahead_ && belowDestination) {
        commitAhead(index, entry);
        return;
    }
    if (lookahead_) goOnAlone(index);
    if (!data) data = source.open(index, false);
    writeHere(index, entry, *data, belowDestination);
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

// Format notes: each block is written, then its progress told; a failure
// of the file or a cancel stops the decoding there, and a failure of the
// decoding still has the bytes decoded before it written and told.  So the
// file holds exactly the blocks told, whatever failed.
void ExtractionPipeline::writeHere(std::size_t index, const PlannedEntry& entry, EntryData& data, bool staged) {
    toldEnd_ = 0;
    cancelled_ = false;
    io::File file;
    try {
        if (staged) {
            staging_->create(file, index);
        } else {
            std::string path = unpacker_.file().name;
            output_.createOutputFile(file, path, kCreateAttempts);
        }
    } catch (...) {
        if (staged) raiseNamed(std::current_exception(), unpacker_.file().name);
        throw;
    }
    std::exception_ptr failure;
    bool fileFailed = false;  // the failure is the file's own
    BlockOutput blocks(entry.size, [&](Block&& block) {
        try {
            file.write(block.bytes.data(), static_cast<std::uint32_t>(block.bytes.size()));
        } catch (...) {
            fileFailed = true;
            throw;
        }
        tellBlock(block.reports, block.end);
    });
    try {
        data.decode(blocks, blocks);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failing write or a cancel has ended the decoding; after any other
    // end the last block is still to be written.
    if (!fileFailed && !cancelled_) {
        try {
            blocks.finish();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) abandonFile(&file, staged, failure, fileFailed && staged);
    // Through the open file: by name it could reach another file now.
    if (entry.modified) file.setModificationFileTime(*entry.modified);
    if (entry.permissions) output_.setOutputPermissions(file, *entry.permissions);
    try {
        file.close();
    } catch (...) {
        abandonFile(&file, staged, std::current_exception(), staged);
    }
    finishFile(entry, file, staged);
}

// Format notes: the blocks are told as the writer has written them; then
// the first failure in the file's order is raised: the writer's (it wrote
// no block after it), else the decoding's.  A cancel stops the lookahead
// before the staged file is cut back to the blocks told.
void ExtractionPipeline::commitAhead(std::size_t index, const PlannedEntry& entry) {
    toldEnd_ = 0;
    cancelled_ = false;
    std::exception_ptr failure;
    try {
        WrittenBlock block;
        while (lookahead_->nextWritten(index, block)) tellBlock(block.reports, block.end);
    } catch (...) {
        failure = std::current_exception();
        lookahead_->stop();
    }
    StagedOutcome outcome = lookahead_->finish(index);
    bool named = false;
    if (!failure && outcome.writeFailure) {
        failure = outcome.writeFailure;
        named = true;
    }
    if (!failure) failure = outcome.decodeFailure;
    if (failure) {
        // A staged file that could not be made leaves nothing to decide about.
        if (!outcome.file && named) raiseNamed(failure, unpacker_.file().name);
        abandonFile(outcome.file.get(), true, failure, named);
    }
    finishFile(entry, *outcome.file, true);
}

void ExtractionPipeline::tellBlock(const std::vector<std::uint64_t>& reports, std::uint64_t end) {
    for (const std::uint64_t position : reports) {
        if (!askProgress(unpacker_, saturatingSum(expandedSoFar_, position))) {
            cancelled_ = true;
            toldEnd_ = end;
            cancel();
        }
    }
    toldEnd_ = end;
}

void ExtractionPipeline::finishFile(const PlannedEntry& entry, io::File& file, bool staged) {
    if (staged) {
        std::string path = unpacker_.file().name;
        try {
            output_.placeOutputFile(file, path);
        } catch (...) {
            abandonFile(&file, true, std::current_exception(), false);
        }
    }
    expandedSoFar_ = saturatingSum(expandedSoFar_, entry.size);
    unpacker_.events().fileFinished.notify();
    unpacker_.file().reset();
}

// Format notes: a partial file the listeners keep is put in its place like
// a complete one; should that fail too, it stays in the staging folder.
void ExtractionPipeline::abandonFile(io::File* file, bool staged, std::exception_ptr failure, bool named) {
    if (file) {
        try {
            if (cancelled_) file->cut(toldEnd_);
        } catch (const un::exception&) {
        }
        try {
            file->close();
        } catch (const un::exception&) {
        }
        if (unpacker_.events().removePartialOutput.ask()) {
            file->unlink(false);
        } else if (staged) {
            std::string path = unpacker_.file().name;
            try {
                output_.placeOutputFile(*file, path);
            } catch (const un::exception&) {
            }
        }
    }
    if (named) raiseNamed(failure, unpacker_.file().name);
    std::rethrow_exception(failure);
}

void ExtractionPipeline::goOnAlone(std::size_t index) {
    lookahead_->stop();
    for (const std::unique_ptr<io::File>& staged : lookahead_->stagedFrom(index)) staged->unlink(false);
    lookahead_.reset();
}

}  // namespace morva5
