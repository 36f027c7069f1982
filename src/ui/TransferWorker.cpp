/*
 * Runs a blocking step again and again on its own thread until the step reports that nothing is
 * left, sending news back as Qt signals. Both constructors reduce their subject to the same
 * callables, so one loop serves a transfer and a search; an empty progress callable tells it
 * which. The loop ends only when a step returns false, so cancelling is a request that a later
 * return of the step completes.
 */
#include "TransferWorker.h"

#include <QThread>

TransferWorker::TransferWorker(TransferEngine& engine, std::chrono::milliseconds tick, QObject* parent)
    : QObject(parent), step_([&engine] { return engine.Step(); }), requestCancel_([&engine] { engine.RequestCancel(); }),
      progress_([&engine] { return engine.Progress(); }), tick_(tick)
{
}

TransferWorker::TransferWorker(PortSearch& search, std::chrono::milliseconds tick, QObject* parent)
    : QObject(parent), step_([&search] { return search.Step(); }), requestCancel_([&search] { search.RequestCancel(); }),
      tick_(tick)
{
}

TransferWorker::~TransferWorker()
{
    if (!thread_)
        return;
    if (!thread_->isFinished()) {
        // Without this request, wait() would last until the work ended by itself.
        cancel();
        thread_->wait();
    }
    delete thread_;
}

void TransferWorker::start()
{
    // The pointer is never reset, so a worker runs once and a second start() does nothing.
    if (thread_)
        return;
    running_ = true;
    thread_ = QThread::create([this] { run(); });
    // Queued to this object's (the user-interface) thread.
    connect(thread_, &QThread::finished, this, [this] {
        thread_->wait();
        running_ = false;
        Q_EMIT finished();
    });
    thread_->start();
}

void TransferWorker::cancel()
{
    requestCancel_();
    {
        // Under the mutex the flag cannot change between run()'s check and its sleep, which would
        // lose the wake-up.
        std::lock_guard<std::mutex> lock(wakeMutex_);
        cancelAsked_ = true;
    }
    // A worker sleeping between two ticks runs the cancel now, not a tick later.
    wake_.notify_all();
}

void TransferWorker::run()
{
    TransferProgress shown;
    // Makes the first step report even if its progress equals the default values.
    bool first = true;
    for (;;) {
        const bool more = step_();
        if (!progress_) {
            Q_EMIT searchStepped();
        } else if (const TransferProgress now = progress_(); first || now.status != shown.status ||
                                                             now.maximum != shown.maximum ||
                                                             now.position != shown.position) {
            Q_EMIT progressChanged(QString::fromLatin1(now.status.data(), static_cast<qsizetype>(now.status.size())),
                                   now.maximum, now.position);
            shown = now;
            first = false;
        }
        if (!more)
            break;
        std::unique_lock<std::mutex> lock(wakeMutex_);
        wake_.wait_for(lock, tick_, [this] { return cancelAsked_; });
    }
}
