#include "pipeline/file_finisher.h"

namespace morva5 {

FileFinisher::FileFinisher() { thread_ = std::make_unique<io::Thread>([this] { serve(); }); }

FileFinisher::~FileFinisher() {
    {
        io::Lock lock(mutex_);
        stopping_ = true;
    }
    work_.notifyOne();
    thread_.reset();  // joins it, once every file handed over is closed
}

void FileFinisher::hand(std::unique_ptr<io::File> file, std::optional<std::uint64_t> modified) {
    io::Lock lock(mutex_);
    while (inHand_ >= kFiles) {
        committerWaits_ = true;
        room_.wait(lock);
        committerWaits_ = false;
    }
    queue_.push_back(Handed{std::move(file), modified});
    ++inHand_;
    if (finisherWaits_ && queue_.size() >= kWakeBatch) work_.notifyOne();
}

std::exception_ptr FileFinisher::finish() {
    io::Lock lock(mutex_);
    if (finisherWaits_ && !queue_.empty()) work_.notifyOne();
    while (inHand_ != 0) {
        committerWaits_ = true;
        room_.wait(lock);
        committerWaits_ = false;
    }
    return failure_;
}

void FileFinisher::serve() {
    io::Lock lock(mutex_);
    for (;;) {
        while (queue_.empty() && !stopping_) {
            finisherWaits_ = true;
            work_.wait(lock);
            finisherWaits_ = false;
        }
        if (queue_.empty()) return;  // stopping, and every file is closed
        Handed handed = std::move(queue_.front());
        queue_.pop_front();
        mutex_.unlock();
        std::exception_ptr failure;
        // Through the open file: by name it could reach another file now.
        if (handed.modified) handed.file->setModificationFileTime(*handed.modified);
        try {
            handed.file->close();
        } catch (...) {
            failure = std::current_exception();
        }
        handed.file.reset();  // let go outside the lock
        mutex_.lock();
        if (failure && !failure_) failure_ = failure;
        --inHand_;
        // The committing thread, held back, goes on once half the room is free.
        if (committerWaits_ && inHand_ <= kFiles / 2) room_.notifyOne();
    }
}

}  // namespace morva5
