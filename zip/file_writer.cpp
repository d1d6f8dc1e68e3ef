#include "zip/file_writer.h"

#include <algorithm>

namespace morva5 {

namespace {

// The most one system write is given.
constexpr std::size_t kWriteLimit = 1u << 30;

}  // namespace

FileWriter::FileWriter(std::uint64_t byteBudget, std::size_t fileBudget)
    : budget_(byteBudget, fileBudget) {
    writer_ = std::make_unique<io::Thread>([this] { serve(); });
}

FileWriter::~FileWriter() {
    {
        io::Lock lock(mutex_);
        stopping_ = true;
    }
    work_.notifyOne();
    writer_.reset();  // joins it
}

bool FileWriter::hand(HandedFile file) {
    io::Lock lock(mutex_);
    const std::uint64_t size = file.bytes.size();
    while (!failure_ && !budget_.fits(size)) {
        committerWaits_ = true;
        room_.wait(lock);
    }
    committerWaits_ = false;
    queue_.push_back(std::move(file));
    if (failure_) return false;
    budget_.take(size);
    if (writerWaits_) work_.notifyOne();
    return true;
}

WriterFailure FileWriter::settle() {
    io::Lock lock(mutex_);
    while (writing_ || (!queue_.empty() && !failure_)) {
        committerWaits_ = true;
        room_.wait(lock);
    }
    committerWaits_ = false;
    WriterFailure result;
    if (!failed_) return result;  // no failure, or it was given back before
    result.exception = failure_;
    result.files.push_back(std::move(*failed_));
    failed_.reset();
    for (HandedFile& file : queue_) result.files.push_back(std::move(file));
    queue_.clear();
    return result;
}

void FileWriter::serve() {
    io::Lock lock(mutex_);
    for (;;) {
        while (queue_.empty() && !stopping_) {
            writerWaits_ = true;
            work_.wait(lock);
        }
        writerWaits_ = false;
        if (queue_.empty()) return;  // stopping, and every file is closed
        HandedFile file = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        mutex_.unlock();
        const std::uint64_t size = file.bytes.size();
        std::exception_ptr failure;
        try {
            writeOut(file);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A failing file is closed as well (the close's own failure
            // counts for nothing then), as one that fails on the committing
            // thread is, before anybody decides about it.
            try {
                file.file->close();
            } catch (...) {
            }
        } else {
            // The closed file's handle and bytes are let go here, off the
            // committing thread, and outside the lock.
            file = HandedFile{};
        }
        mutex_.lock();
        writing_ = false;
        budget_.release(size);
        if (failure) {
            failure_ = failure;
            failed_ = std::move(file);
            room_.notifyOne();
            return;
        }
        if (committerWaits_) room_.notifyOne();
    }
}

void FileWriter::writeOut(HandedFile& handed) {
    io::File& file = *handed.file;
    const std::vector<std::uint8_t>& bytes = handed.bytes;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto length = static_cast<std::uint32_t>(std::min(bytes.size() - at, kWriteLimit));
        file.write(bytes.data() + at, length);
        at += length;
    }
    // Through the open file: by name it could reach another file now.
    if (handed.modified) file.setModificationFileTime(*handed.modified);
    if (handed.permissions) file.setPermissions(*handed.permissions);
    file.close();
}

}  // namespace morva5
