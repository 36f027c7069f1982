// The installer against a calculator whose bytes come from the fuzz input
// (NAK to start the upload, ACK or another byte for each block, ACK for the
// end), on a clock of its own: a tick takes 0.1 s and a read that finds no
// byte 1.1 s. The first input byte picks the size of the library file.
// Whatever the calculator sends, the upload ends within a bounded number of
// ticks; every block written is the next piece of the library, in order,
// with its number, complement, filler and sum, and a refused block goes out
// again unchanged; a completed upload had every block accepted once, then
// EOT; a failed one ends with CAN.
#include "link/InstallTransfer.h"

#include "records/TextFile.h"

#include "../support/FakeSerialLink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

class FuzzClock final : public TransferClock {
public:
    double NowSeconds() override { return now; }
    double now = 0.0;
};

const std::size_t LibrarySizes[] = {0, 1, 127, 128, 129, 300, 1000};

std::string LibraryBytes(std::size_t size)
{
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((i * 7 + 26) & 0xFF);
    return bytes;
}

// The library files, written once per run of the fuzzer.
const std::string& LibraryPath(std::size_t which)
{
    static std::string paths[sizeof LibrarySizes / sizeof LibrarySizes[0]];
    if (paths[which].empty()) {
        char name[] = "/tmp/tessal-fuzz-library-XXXXXX";
        const int fd = ::mkstemp(name);
        Require(fd >= 0);
        ::close(fd);
        std::string error;
        Require(WriteFileAtomically(name, LibraryBytes(LibrarySizes[which]), error));
        paths[which] = name;
    }
    return paths[which];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t which = data[0] % (sizeof LibrarySizes / sizeof LibrarySizes[0]);
    const std::string library = LibraryBytes(LibrarySizes[which]);
    const std::size_t blocks = (library.size() + XmodemBlockSize - 1) / XmodemBlockSize;

    FuzzClock clock;
    FakeSerialLink link;
    link.incoming.assign(data + 1, data + size);
    link.onTimeout = [&clock](FakeSerialLink&) { clock.now += 1.1; };
    InstallTransfer install(link, clock);
    Require(install.Start(LibraryPath(which)));
    // Every tick takes a byte or passes time towards a limit of 60 s or 10 s.
    const std::size_t limit = 2 * size + 60 * (blocks + 3) + 8;
    for (std::size_t ticks = 0; install.Step(); ++ticks) {
        Require(ticks <= limit);
        clock.now += 0.1;
    }

    // The writes in order: blocks, EOT at the end of the file, CAN on failure.
    std::size_t accepted = 0; // blocks the calculator has taken, as the PC saw it
    std::string previous;
    bool eotWritten = false;
    for (const std::string& write : link.writes) {
        if (write.size() == 1) {
            const auto byte = static_cast<std::uint8_t>(write[0]);
            Require(byte == EOT || byte == CAN);
            eotWritten = eotWritten || byte == EOT;
            continue;
        }
        Require(!eotWritten);
        Require(write.size() == XmodemBlockSize + 4);
        if (write == previous)
            continue; // a refused block, sent again as it was
        // A new block: the one before it was accepted.
        if (!previous.empty())
            ++accepted;
        const std::uint8_t number = static_cast<std::uint8_t>(accepted + 1);
        Require(write == XmodemBlock(number, library.substr(accepted * XmodemBlockSize, XmodemBlockSize)));
        previous = write;
    }
    if (!previous.empty() && eotWritten)
        ++accepted;
    Require(!link.isOpen);
    Require(install.BlockCount() == static_cast<int>(blocks));
    if (install.Succeeded()) {
        Require(eotWritten && accepted == blocks);
        Require(link.writes.back() == std::string(1, static_cast<char>(EOT)));
    } else {
        Require(install.ErrorText() == "Communication Error!");
        Require(link.writes.back() == std::string(1, static_cast<char>(CAN)));
    }
    return 0;
}
