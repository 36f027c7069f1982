// Work on a stream of blocks (of lines, of points) by a few threads, the
// result of each block taken in the order the blocks came: a large file is
// read and written by the calling thread while the blocks are parsed and
// formatted beside it. With one thread or none the work runs on the caller,
// block by block, in the same order, with the same results.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// How many threads the block work of one command uses: the processors this
// process may run on, at most four (beyond that the reading and writing
// take longer than the work). 1 where the system does not say.
unsigned BlockWorkThreads();

class OrderedWork {
public:
    using Job = std::function<void(std::size_t slot)>;

    // `job` runs for each slot submitted, on one of `threads` threads; 0 or 1
    // runs it on the caller at the first WaitFor of its slot. A thread the
    // system refuses is done without.
    OrderedWork(unsigned threads, std::size_t slots, Job job);
    ~OrderedWork();
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }
    void Submit(std::size_t slot);
    // Returns when the slot's job has ended; what the job threw is thrown
    // here, unless `quietly`.
    void WaitFor(std::size_t slot, bool quietly = false);

private:
    void Loop();

    Job job_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::size_t> queue_;
    std::vector<unsigned char> state_; // by slot: 0 idle, 1 queued or running, 2 done
    std::vector<std::exception_ptr> errors_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

// Fills, works on and takes blocks through `slots` reused slots: `fill(slot)`
// (on the caller) readies the next block and returns false when there is
// none; `work(slot)` runs on the threads; `take(slot)` (on the caller) gets
// the blocks in the order they were filled and returns false to stop. No
// slot is filled again before it was taken.
template <typename Fill, typename Take>
void RunInOrder(unsigned threads, std::size_t slots, Fill&& fill, const OrderedWork::Job& work, Take&& take)
{
    OrderedWork pool(threads, slots, work);
    std::size_t filled = 0;
    std::size_t taken = 0;
    bool more = true;
    for (;;) {
        while (more && filled - taken < slots) {
            if (!fill(filled % slots)) {
                more = false;
                break;
            }
            pool.Submit(filled % slots);
            ++filled;
        }
        if (taken == filled)
            return;
        pool.WaitFor(taken % slots);
        if (!take(taken % slots)) {
            // What is still at work refers to its slot: let it end first.
            for (std::size_t k = taken + 1; k < filled; ++k)
                pool.WaitFor(k % slots, true);
            return;
        }
        ++taken;
    }
}

// Runs `work(first, count, result)` on the ranges of `rangeSize` positions
// of 0 .. `total` on the threads, and `take(result)` on each in order on the
// caller. Small totals run on the caller alone.
template <typename Result, typename Work, typename Take>
void EachRange(std::size_t total, std::size_t rangeSize, Work&& work, Take&& take)
{
    struct Range {
        std::size_t first = 0;
        std::size_t count = 0;
        Result result;
    };
    const unsigned threads = total < 2 * rangeSize ? 1 : BlockWorkThreads();
    std::vector<Range> ranges(threads < 2 ? 1 : std::size_t{threads} + 2);
    std::size_t next = 0;
    RunInOrder(
        threads, ranges.size(),
        [&](std::size_t slot) {
            if (next >= total)
                return false;
            ranges[slot].first = next;
            ranges[slot].count = std::min(rangeSize, total - next);
            next += ranges[slot].count;
            return true;
        },
        [&](std::size_t slot) { work(ranges[slot].first, ranges[slot].count, ranges[slot].result); },
        [&](std::size_t slot) {
            take(ranges[slot].result);
            return true;
        });
}
