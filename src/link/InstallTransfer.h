// The installer: uploads the calculator program's library file to the
// calculator's own XMODEM receive command, in the checksum form (128-byte
// blocks, 8-bit sum), as a state machine advanced one step per tick (every
// 100 ms in the dialog). Its time limits are measured against a clock, so a
// tick that waits for a byte does not stretch them.
#pragma once

#include "link/Transfer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

enum class InstallStep { Idle, StartUpload, WaitNak, SendBlock, WaitBlockAck, WaitEotAck, UploadFailed, Completed };

// The library file in the install folder.
inline constexpr const char* LibraryFileName = "Tessal48.hp";

inline constexpr std::size_t XmodemBlockSize = 128;
// A short last block is filled up with this byte.
inline constexpr std::uint8_t XmodemFiller = 26;
inline constexpr double FirstNakLimitSeconds = 60.0;
inline constexpr double AnswerLimitSeconds = 10.0;
inline constexpr int RefusalLimit = 11;

// The key strokes that prepare the calculator for the upload, line by line.
const std::vector<std::string>& InstallInstructions();

// One XMODEM block of 132 bytes: SOH, the block number, its complement, the
// data filled up to 128 bytes with 26, and the sum of those 128 bytes modulo
// 256. `data` holds at most 128 bytes.
std::string XmodemBlock(std::uint8_t blockNumber, const std::string& data);

class InstallTransfer final : public TransferEngine {
public:
    static constexpr std::chrono::milliseconds TickInterval{100};

    explicit InstallTransfer(SerialLink& port, TransferClock& clock = SystemClock());

    // What the Transfer button does: reads the library file and starts the
    // upload. False when the file cannot be read; ErrorText() is then
    // "File Error" and the transfer is over.
    bool Start(const std::string& libraryPath);

    InstallStep CurrentStep() const { return step_.load(); }
    // The message for a box after the transfer ended without success:
    // "File Error" or "Communication Error!"; empty otherwise and after a
    // cancel.
    std::string ErrorText() const;
    int BlockCount() const { return blockCount_; }

protected:
    void RunStep() override;
    void Stopped() override;

private:
    void StartUpload();
    void WaitNak();
    void SendBlock();
    void WaitBlockAck();
    void WaitEotAck();
    void UploadFailed();

    bool SecondsPassed(double limit) const;

    TransferClock& clock_;
    std::atomic<InstallStep> step_{InstallStep::Idle};
    std::string library_;
    std::size_t offset_ = 0;  // of the next block to build
    int blockCount_ = 0;
    std::uint8_t blockNumber_ = 1;
    std::uint8_t refusals_ = 0;
    std::string block_;
    double startTime_ = 0.0;
    mutable std::mutex errorMutex_;
    std::string errorText_;
};
