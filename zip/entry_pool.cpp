/*
 * Decodes entries on worker threads and hands each result to the thread that calls take(). serve()
 * claims an index and its share of the budget under the mutex, runs the work unlocked and stores
 * the result in the entry's slot; take() empties that slot and gives the share back.
 */
#include "zip/entry_pool.h"

namespace morva5 {

EntryPool::EntryPool(unsigned workers, std::uint64_t byteBudget, std::size_t entryBudget,
                     std::vector<std::uint64_t> sizes, Work work)
    : sizes_(std::move(sizes)),
      work_(std::move(work)),
      budget_(byteBudget, entryBudget),
      results_(sizes_.size()) {
    for (unsigned i = 0; i < workers; ++i) workers_.push_back(std::make_unique<io::Thread>([this] { serve(); }));
}

EntryPool::~EntryPool() {
    {
        io::Lock lock(mutex_);
        stopping_ = true;
    }
    workable_.notifyAll();
    // The mutex must be free by now, since a worker needs it to store its result and see
    // stopping_.
    workers_.clear();  // joins them
}

void EntryPool::serve() {
    io::Lock lock(mutex_);
    for (;;) {
        while (next_ < sizes_.size() && !handles(next_)) ++next_;
        if (stopping_ || next_ == sizes_.size()) return;
        if (!budget_.fits(sizes_[next_])) {
            workable_.wait(lock);
            continue;
        }
        const std::size_t index = next_++;
        budget_.take(sizes_[index]);
        // Another worker may find room for the next entry too.
        if (next_ < sizes_.size() && budget_.fits(sizes_[next_])) workable_.notifyOne();
        auto result = std::make_unique<DecodedEntry>();
        // Until it is stored, the result belongs to this worker alone, so it is filled without the
        // lock.
        mutex_.unlock();
        try {
            work_(index, *result);
        } catch (...) {
            result->failure = std::current_exception();
        }
        mutex_.lock();
        results_[index] = std::move(result);
        if (index == awaited_) finished_.notifyOne();
    }
}

DecodedEntry EntryPool::take(std::size_t index) {
    io::Lock lock(mutex_);
    awaited_ = index;
    while (!results_[index]) finished_.wait(lock);
    // This empties the slot, so an index can be taken only once.
    DecodedEntry result = std::move(*results_[index]);
    results_[index].reset();
    budget_.release(sizes_[index]);
    if (budget_.halfFree()) workable_.notifyOne();
    return result;
}

}  // namespace morva5
