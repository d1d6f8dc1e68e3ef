#include "zip/entry_pool.h"

namespace morva5 {

EntryPool::EntryPool(unsigned workers, std::uint64_t byteBudget, std::size_t entryBudget,
                     std::vector<std::uint64_t> sizes, Work work)
    : byteBudget_(byteBudget),
      entryBudget_(entryBudget),
      sizes_(std::move(sizes)),
      work_(std::move(work)),
      finished_(sizes_.size()) {
    for (unsigned i = 0; i < workers; ++i) workers_.push_back(std::make_unique<io::Thread>([this] { serve(); }));
}

EntryPool::~EntryPool() {
    {
        io::Lock lock(mutex_);
        stopping_ = true;
    }
    changed_.notifyAll();
    workers_.clear();  // joins them
}

void EntryPool::serve() {
    io::Lock lock(mutex_);
    for (;;) {
        while (next_ < sizes_.size() && !handles(next_)) ++next_;
        if (stopping_ || next_ == sizes_.size()) return;
        const std::uint64_t size = sizes_[next_];
        const bool fits = entriesInFlight_ == 0 || (entriesInFlight_ < entryBudget_ && bytesInFlight_ <= byteBudget_ &&
                                                    size <= byteBudget_ - bytesInFlight_);
        if (!fits) {
            changed_.wait(lock);
            continue;
        }
        const std::size_t index = next_++;
        bytesInFlight_ += size;
        ++entriesInFlight_;
        auto result = std::make_unique<DecodedEntry>();
        mutex_.unlock();
        try {
            work_(index, *result);
        } catch (...) {
            result->failure = std::current_exception();
        }
        mutex_.lock();
        finished_[index] = std::move(result);
        changed_.notifyAll();
    }
}

DecodedEntry EntryPool::take(std::size_t index) {
    io::Lock lock(mutex_);
    while (!finished_[index]) changed_.wait(lock);
    DecodedEntry result = std::move(*finished_[index]);
    finished_[index].reset();
    bytesInFlight_ -= sizes_[index];
    --entriesInFlight_;
    changed_.notifyAll();
    return result;
}

}  // namespace morva5
