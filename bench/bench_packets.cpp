// The link's own cost per packet: the PC side over a pseudo-terminal against
// a peer thread that answers at once, so what is measured is the port, the
// framing and the wake-ups, not the 9600-baud line.
#include "link/CalcRecords.h"
#include "link/CommPort.h"

#include "../tests/support/FakeSerialLink.h"
#include "../tests/support/PtyPair.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The calculator's side: reads each packet whole and answers ACK.
void AcknowledgeEveryPacket(const PtyPair& pty, const std::atomic<bool>& stop)
{
    // The flag is looked at only between packets, so the 50 ms limit on the header read bounds how
    // long an idle peer keeps join waiting.
    while (!stop) {
        std::string header = pty.ReadMaster(4, 50ms);
        if (header.size() < 4)
            continue;
        // The header's second byte gives the count of bytes still to read after the first four.
        // Without the cast, where char is signed, a 251 would become -5 and then a huge size_t.
        std::size_t length = static_cast<std::uint8_t>(header[1]);
        if (pty.ReadMaster(length, 1000ms).size() < length)
            continue;
        pty.WriteMaster(std::string(1, static_cast<char>(ACK)));
    }
}

// The calculator's side sending: a packet, then waits for the PC's ACK.
void SendPacketsOnAck(const PtyPair& pty, const std::string& packet, const std::atomic<bool>& stop)
{
    // The first packet goes out unasked; each later one waits for one byte back, whatever its
    // value, so the two sides take turns.
    pty.WriteMaster(packet);
    while (!stop) {
        if (pty.ReadMaster(1, 50ms).size() == 1)
            pty.WriteMaster(packet);
    }
}

bool OpenOn(CommPort& port, const PtyPair& pty)
{
    port.SetLockDirectory("");
    port.SetDevice(pty.SlavePath());
    return port.OpenPort(256, 256, 9600, 1.0);
}

void BM_SendPacketAcknowledged(benchmark::State& state)
{
    PtyPair pty;
    CommPort port;
    if (!pty.Ok() || !OpenOn(port, pty)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    // The peer holds references to pty and stop, so both must outlive the join below.
    std::atomic<bool> stop{false};
    std::thread peer(AcknowledgeEveryPacket, std::cref(pty), std::cref(stop));
    const std::string text(static_cast<std::size_t>(state.range(0)), 'A');
    for (auto _ : state) {
        // A failure breaks out rather than returning: the peer must still be joined, as destroying
        // a joinable std::thread ends the program.
        if (!SendPacket(port, text)) {
            state.SkipWithError("packet not acknowledged");
            break;
        }
    }
    stop = true;
    peer.join();
    state.SetItemsProcessed(state.iterations());
}
// Rated by wall-clock time, since waiting for the peer uses no CPU time on this thread. The
// arguments are text lengths.
BENCHMARK(BM_SendPacketAcknowledged)->Arg(2)->Arg(64)->Arg(251)->UseRealTime();

void BM_ReceivePacketAcknowledged(benchmark::State& state)
{
    PtyPair pty;
    CommPort port;
    if (!pty.Ok() || !OpenOn(port, pty)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    std::atomic<bool> stop{false};
    // Built once, outside the timed loop; the thread gets its own copy, while pty and stop go by
    // reference.
    const std::string packet = CalcPacketBytes(std::string(static_cast<std::size_t>(state.range(0)), 'B'));
    std::thread peer(SendPacketsOnAck, std::cref(pty), packet, std::cref(stop));
    std::string text;
    for (auto _ : state) {
        if (!ReceivePacket(port, text)) {
            state.SkipWithError("packet not received");
            break;
        }
    }
    stop = true;
    peer.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceivePacketAcknowledged)->Arg(2)->Arg(251)->UseRealTime();

// The protocol alone, against the scripted link: no system calls.
void BM_SendPacketFramingOnly(benchmark::State& state)
{
    FakeSerialLink link;
    // Each write is answered at once with an ACK, and the fake's record of writes is emptied so
    // that it does not grow with the iterations.
    link.onWrite = [](FakeSerialLink& l, const std::string&) {
        l.incoming.push_back(ACK);
        l.written.clear();
        l.writes.clear();
    };
    const std::string text(251, 'A');
    for (auto _ : state)
        benchmark::DoNotOptimize(SendPacket(link, text));
}
BENCHMARK(BM_SendPacketFramingOnly);

void BM_EncodeShot(benchmark::State& state)
{
    FldRecType shot;
    shot.DataType = "FS";
    shot.ShotLabel = "101";
    shot.HorizAngle = 123.453;
    shot.SlopeDist = 250.125;
    shot.ZenithAngle = 90.0;
    shot.TargetHeight = 1.5;
    shot.OffsetDir = "R";
    shot.OffsetDist = 2.0;
    shot.ShotDesc = "CURB";
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeFldRecord(shot));
}
BENCHMARK(BM_EncodeShot);

void BM_DecodeShot(benchmark::State& state)
{
    // The same angles, distances, offset and description as the shot in BM_EncodeShot.
    const std::string text = R"({"101"{"L"123.453 250.125 90. 1.5 "R"2. "CURB"}})";
    bool success = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeCalcRecord("OCC", text, success));
}
BENCHMARK(BM_DecodeShot);

}  // namespace

// Defines main, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();
