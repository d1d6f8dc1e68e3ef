// The pool that decodes entries ahead: order, budgets, stopping.
#include "zip/entry_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

using morva5::DecodedEntry;
using morva5::EntryPool;

// Work that writes the entry's index as its bytes, counting what it did.
struct CountingWork {
    std::atomic<int> calls{0};
    std::vector<std::atomic<int>> perEntry;
    explicit CountingWork(std::size_t entries) : perEntry(entries) {}
    void operator()(std::size_t index, DecodedEntry& result) {
        ++calls;
        ++perEntry[index];
        result.bytes.assign(3, static_cast<std::uint8_t>(index));
        if (index == 5) throw std::runtime_error("work failed");
    }
};

TEST(EntryPool, HandsEveryEntryOverInOrderOnceAndKeepsFailures) {
    std::vector<std::uint64_t> sizes(40, 100);
    sizes[3] = sizes[17] = EntryPool::kCommitted;
    CountingWork work(sizes.size());
    {
        EntryPool pool(4, 1000, 8, sizes, [&work](std::size_t i, DecodedEntry& r) { work(i, r); });
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (!pool.handles(i)) continue;
            DecodedEntry result = pool.take(i);
            EXPECT_EQ(result.bytes, std::vector<std::uint8_t>(3, static_cast<std::uint8_t>(i)));
            EXPECT_EQ(result.failure != nullptr, i == 5) << i;
        }
    }
    EXPECT_EQ(work.calls, 38);
    for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(work.perEntry[i], i == 3 || i == 17 ? 0 : 1) << i;
}

// What is taken and not yet handed over stays within both budgets; an
// entry larger than the byte budget is taken, alone.  The committing
// side counts an entry handed over just before it asks for it, so that the
// count the work sees is never above the pool's own.  The first three
// entries wait until all three are in work: the budget is reached.
TEST(EntryPool, StaysWithinItsBudgets) {
    const std::vector<std::uint64_t> sizes = {300, 300, 300, 5000, 300, 300, 300, 300, 300, 300, 300, 300};
    std::atomic<int> started{0}, handedOver{0}, most{0}, besideTheLarge{-1};
    std::atomic<bool> open{false};
    {
        EntryPool pool(6, 1000, 3, sizes, [&](std::size_t i, DecodedEntry&) {
            const int inFlight = ++started - handedOver;
            for (int seen = most; inFlight > seen && !most.compare_exchange_weak(seen, inFlight);) {
            }
            if (i == 3) besideTheLarge = inFlight - 1;
            while (i < 3 && !open) {
            }
        });
        while (started < 3) {
        }
        open = true;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            ++handedOver;
            pool.take(i);
        }
    }
    EXPECT_EQ(most.load(), 3);
    EXPECT_LE(besideTheLarge.load(), 0);
}

// Destroyed early (a failure or a cancel of the committing thread), the
// pool joins its workers and takes nothing more.
TEST(EntryPool, StopsWhenDestroyedEarly) {
    std::vector<std::uint64_t> sizes(1000, 10);
    CountingWork work(sizes.size());
    {
        EntryPool pool(3, 100, 4, sizes, [&work](std::size_t i, DecodedEntry& r) { work(i, r); });
        pool.take(0);
        pool.take(1);
    }
    EXPECT_LT(work.calls, 20);
}

}  // namespace
