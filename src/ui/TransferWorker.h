// Runs one transfer's steps on a thread of its own, one step per tick, so
// that the dialog showing it stays responsive while a step waits up to 15 s
// for the calculator. Status and progress reach the dialog as queued
// signals; Cancel interrupts a waiting step at once. A search for the
// calculator's port runs the same way before a transfer.
#pragma once

#include "link/PortSearch.h"
#include "link/Transfer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

class TransferWorker final : public QObject {
    Q_OBJECT
public:
    // `engine` must outlive the worker. Created on the user-interface thread.
    TransferWorker(TransferEngine& engine, std::chrono::milliseconds tick, QObject* parent = nullptr);
    // Steps a search instead: after each step `searchStepped` is emitted,
    // and the dialog reads the search's state itself.
    TransferWorker(PortSearch& search, std::chrono::milliseconds tick, QObject* parent = nullptr);
    // Cancels a transfer still running and waits for its thread.
    ~TransferWorker() override;

    // Starts stepping: the first step at once, then one per tick.
    void start();
    // Asks for the Cancel button's effect (CAN on the line, port closed) and
    // returns at once; Finished follows as soon as the step that runs has
    // been woken.
    void cancel();
    // Started and Finished not yet emitted.
    bool isRunning() const { return running_; }

Q_SIGNALS:
    // Emitted whenever status or progress changed after a step. The texts
    // are the engine's 8-bit texts taken as Latin-1.
    void progressChanged(const QString& status, int maximum, int position);
    // A step of a search has run.
    void searchStepped();
    // The transfer is over (completed, failed or cancelled) and its thread
    // has ended.
    void finished();

private:
    void run();

    // What is stepped: one step, the cancel request, and (for a transfer)
    // its progress.
    std::function<bool()> step_;
    std::function<void()> requestCancel_;
    std::function<TransferProgress()> progress_;
    std::chrono::milliseconds tick_;
    QThread* thread_ = nullptr;
    bool running_ = false;

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool cancelAsked_ = false;
};
