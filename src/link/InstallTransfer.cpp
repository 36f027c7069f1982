/*
 * Uploads a library file over a serial port in XMODEM blocks, one small step per call of RunStep.
 * Start loads the whole file into memory and leaves Idle; from then on step_ alone decides which
 * handler the next tick runs. After the receiver's first NAK, SendBlock and WaitBlockAck alternate
 * until the data is used up, then an EOT and its ACK finish the upload. The waiting steps share
 * startTime_, so each step that hands over to a wait must set it first. Failures after the start
 * meet in UploadFailed.
 */
#include "link/InstallTransfer.h"

#include "records/TextFile.h"

namespace {

const char* const FileTransferProgressText = "File Transfer Progress";
const char* const TimedOutText = "Timed out error!";

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& InstallInstructions()
{
    static const std::vector<std::string> lines = {
        "1) Make sure correct COM port is selected.",
        "",
        "2) Connect cable between HP48 and PC serial ports.",
        "",
        "3) Backup any files you wish to keep on the HP48 and",
        "pull out any ROM cards.  Perform a memory reset by ",
        "simultaneously pressing the ON, A, and F keys.  ",
        "Press F for NO when prompted to try to recover memory.",
        "",
        "4) On the HP48 press:",
        "    <'><alpha><alpha> T 4 8 <ENTER><ENTER><ENTER> ",
        "    Note:  <alpha> key is third key above <ON> key.",
        "",
        "5) Perform xmodem transfer by pressing:",
        "   <LeftShiftArrow> 1 <NXT> F",
        "",
        "6) Click the Transfer button below and wait for transfer to complete.",
        "",
        "7) Extract the library from the T48 variable by pressing:  ",
        "   <EVAL> ",
        "",
        "8) Remove the no longer needed variable by pressing:",
        "   <LeftShiftArrow> R <LeftShiftArrow> Z",
        "",
        "9)  Press:  0 <STO>  ",
        "     (Optional: If RAM card is in Card Slot 1 the software",
        "      can be run from that port by pressing  1 <STO>)    ",
        "",
        "10) Turn the HP48 off and then on again.",
        "",
        "You're done!",
        "To execute Tessal48 press <alpha><alpha> T 4 8 <ENTER>",
        "",
    };
    return lines;
}

std::string XmodemBlock(std::uint8_t blockNumber, const std::string& data)
{
    // Data beyond 128 bytes is cut off, so the block is 132 bytes long whatever is passed in.
    std::string payload = data.substr(0, XmodemBlockSize);
    payload.resize(XmodemBlockSize, static_cast<char>(XmodemFiller));
    // The sum covers the filler too, but not the three header bytes. One data byte 65 gives 65 +
    // 127 * 26 = 3367, which is sent as 39.
    std::uint8_t sum = 0;
    for (char c : payload)
        sum = static_cast<std::uint8_t>(sum + static_cast<unsigned char>(c));

    std::string block;
    block.reserve(XmodemBlockSize + 4);
    block.push_back(static_cast<char>(SOH));
    block.push_back(static_cast<char>(blockNumber));
    block.push_back(static_cast<char>(255 - blockNumber));
    block += payload;
    block.push_back(static_cast<char>(sum));
    return block;
}

InstallTransfer::InstallTransfer(SerialLink& port, TransferClock& clock) : TransferEngine(port), clock_(clock)
{
    SetStatus(FileTransferProgressText);
}

bool InstallTransfer::Start(const std::string& libraryPath)
{
    // Works once, from Idle: a later call returns false and leaves the error text and the running
    // upload alone.
    if (step_ != InstallStep::Idle || Done())
        return false;
    std::string error;
    if (!ReadFileBytes(libraryPath, library_, error)) {
        {
            std::lock_guard<std::mutex> lock(errorMutex_);
            errorText_ = "File Error";
        }
        EndTransfer(false);
        return false;
    }
    // Set last, when library_ is filled: until then a tick finds Idle and does nothing.
    step_ = InstallStep::StartUpload;
    return true;
}

std::string InstallTransfer::ErrorText() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return errorText_;
}

// Strictly more than the limit, counted from the latest startTime_.
bool InstallTransfer::SecondsPassed(double limit) const { return clock_.NowSeconds() - startTime_ > limit; }

void InstallTransfer::RunStep()
{
    switch (step_.load()) {
    case InstallStep::Idle:
    case InstallStep::Completed:
        break;
    case InstallStep::StartUpload:
        StartUpload();
        break;
    case InstallStep::WaitNak:
        WaitNak();
        break;
    case InstallStep::SendBlock:
        SendBlock();
        break;
    case InstallStep::WaitBlockAck:
        WaitBlockAck();
        break;
    case InstallStep::WaitEotAck:
        WaitEotAck();
        break;
    case InstallStep::UploadFailed:
        UploadFailed();
        break;
    }
}

void InstallTransfer::Stopped()
{
    library_.clear();
    // clear() alone may keep the file's memory allocated.
    library_.shrink_to_fit();
}

void InstallTransfer::StartUpload()
{
    SetStatus(AttemptingCommunicationText);
    blockNumber_ = 1;
    refusals_ = 0;
    offset_ = 0;
    // Rounded up: 300 bytes make (300 + 127) / 128 = 3 blocks. An empty file makes 0, and its
    // first SendBlock goes straight to EOT.
    blockCount_ = static_cast<int>((library_.size() + XmodemBlockSize - 1) / XmodemBlockSize);
    SetProgressMax(blockCount_);
    SetProgressPosition(0);
    OpenTransferPort();
    // Taken after the port is opened, so that opening does not use up the wait for the first NAK.
    startTime_ = clock_.NowSeconds();
    step_ = InstallStep::WaitNak;
}

void InstallTransfer::WaitNak()
{
    if (SecondsPassed(FirstNakLimitSeconds)) {
        SetStatus(TimedOutText);
        step_ = InstallStep::UploadFailed;
    }
    // A NAK that arrives in this same tick still starts the upload.
    std::uint8_t byte = 0;
    if (!port_.ReadByte(byte))
        return;
    if (byte == NAK) {
        SetStatus(FileTransferProgressText);
        step_ = InstallStep::SendBlock;
    } else {
        step_ = InstallStep::UploadFailed;
    }
}

void InstallTransfer::SendBlock()
{
    // A refused block goes out again even when it was the last one: the
    // file ends only after its last block was accepted.
    if (refusals_ == 0 && offset_ >= library_.size()) {
        port_.WriteByte(EOT);
        startTime_ = clock_.NowSeconds();
        step_ = InstallStep::WaitEotAck;
        return;
    }
    // No refusals means the previous block was accepted, so a new one is built; otherwise block_
    // still holds the refused one and goes out unchanged, under the same number.
    if (refusals_ == 0) {
        block_ = XmodemBlock(blockNumber_, library_.substr(offset_, XmodemBlockSize));
        // Moves a full block even after a short one: with 300 bytes it ends at 384, which the test
        // above takes as the end.
        offset_ += XmodemBlockSize;
    }
    if (!port_.WriteText(block_)) {
        step_ = InstallStep::UploadFailed;
        return;
    }
    startTime_ = clock_.NowSeconds();
    step_ = InstallStep::WaitBlockAck;
}

void InstallTransfer::WaitBlockAck()
{
    if (SecondsPassed(AnswerLimitSeconds)) {
        step_ = InstallStep::UploadFailed;
        return;
    }
    std::uint8_t byte = 0;
    // No byte yet: the step stays the same and the next tick tries again, until the limit has
    // passed.
    if (!port_.ReadByte(byte))
        return;
    if (byte == ACK) {
        // Eight bits wide, so 255 is followed by 0, as XMODEM numbering expects.
        ++blockNumber_;
        AdvanceProgress();
        refusals_ = 0;
        step_ = InstallStep::SendBlock;
        return;
    }
    // Any byte but ACK counts as a refusal, not just NAK. The eleventh for the same block ends the
    // upload, so a block is sent at most 11 times.
    ++refusals_;
    step_ = refusals_ >= RefusalLimit ? InstallStep::UploadFailed : InstallStep::SendBlock;
}

void InstallTransfer::WaitEotAck()
{
    if (SecondsPassed(AnswerLimitSeconds)) {
        step_ = InstallStep::UploadFailed;
        return;
    }
    std::uint8_t byte = 0;
    if (!port_.ReadByte(byte))
        return;
    if (byte == ACK) {
        step_ = InstallStep::Completed;
        Succeed();
    } else {
        // Unlike a data block, the EOT is not repeated: one wrong answer fails the upload.
        step_ = InstallStep::UploadFailed;
    }
}

void InstallTransfer::UploadFailed()
{
    // After a cancel the error text stays empty, so the user gets no message about a stop they
    // asked for.
    if (!CancelRequested()) {
        std::lock_guard<std::mutex> lock(errorMutex_);
        errorText_ = "Communication Error!";
    }
    // The calculator's receive command is told at once, instead of waiting
    // for its own time-out; the status keeps what it showed.
    Fail(StatusText());
}
