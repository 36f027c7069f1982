/*
 * Runs one job per slot on worker threads and lets the submitting thread wait for each slot's
 * result. Submit marks a slot as pending and queues it, Loop takes slots from the front of the
 * queue, and WaitFor blocks until the slot is done and passes on what its job threw. With threads
 * running, the queue, slot states, errors and stop flag are shared under one mutex. A slot should
 * be submitted again only after its WaitFor has returned.
 */
#include "coords/BlockWork.h"

#include <algorithm>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#endif

unsigned BlockWorkThreads()
{
    constexpr unsigned Most = 4;
    unsigned count = 0;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        count = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    // hardware_concurrency may itself return 0, which the clamp below turns into 1.
    if (count == 0)
        count = std::thread::hardware_concurrency();
    return std::clamp(count, 1U, Most);
}

OrderedWork::OrderedWork(unsigned threads, std::size_t slots, Job job)
    : job_(std::move(job)), state_(slots, 0), errors_(slots)
{
    if (threads < 2)
        return;
    for (unsigned i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { Loop(); });
        } catch (const std::system_error&) {
            break; // fewer threads, or none: the caller does the work then
        }
    }
}

OrderedWork::~OrderedWork()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        // Jobs still queued are dropped, but a running one is finished before join returns, so
        // what it refers to must still exist.
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void OrderedWork::Submit(std::size_t slot)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_[slot] = 1;
        errors_[slot] = nullptr;
        if (threads_.empty())
            return;
        queue_.push_back(slot);
    }
    wake_.notify_one();
}

void OrderedWork::WaitFor(std::size_t slot, bool quietly)
{
    std::exception_ptr error;
    if (threads_.empty()) {
        // No threads: the job runs here, in the order its slot is waited for.
        if (state_[slot] == 1) {
            state_[slot] = 2;
            try {
                job_(slot);
            } catch (...) {
                error = std::current_exception();
            }
        }
    } else {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return state_[slot] != 1; });
        error = errors_[slot];
        // Taken out, so that a second wait for the slot does not throw it again.
        errors_[slot] = nullptr;
    }
    if (error && !quietly)
        std::rethrow_exception(error);
}

void OrderedWork::Loop()
{
    for (;;) {
        std::size_t slot;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            slot = queue_.front();
            queue_.pop_front();
        }
        std::exception_ptr error;
        // The job runs unlocked so that jobs can overlap. An exception leaving the thread's
        // function would end the program, hence the catch.
        try {
            job_(slot);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_[slot] = 2;
            errors_[slot] = error;
        }
        done_.notify_all();
    }
}
