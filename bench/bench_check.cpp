// The document check of a large field file: in memory, and read from disk
// as `tessal check` does it.
#include "FldGenerator.h"
#include "records/SurveyRecords.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Times CheckDocument on a million generated lines, first straight from memory and then with the
// file read back from disk in each pass, and two small parsing calls on fixed text. The two large
// runs share the lines of MillionLines, made before either loop starts, and use Bytes to turn time
// into throughput. The silence object sets the message sink during static initialisation, before
// BENCHMARK_MAIN runs anything.
class NoMessages final : public UserMessages {
public:
    void Show(MessageKind, const std::string&) override {}
};

const std::vector<std::string>& MillionLines()
{
    static const std::vector<std::string> lines = FldGenerator().Lines(1000000);
    return lines;
}

// Two bytes are added to each line for its end, so three lines of 10 characters count as 36.
std::size_t Bytes(const std::vector<std::string>& lines)
{
    std::size_t total = 0;
    for (const auto& line : lines)
        total += line.size() + 2;
    return total;
}

void BM_CheckDocumentInMemory(benchmark::State& state)
{
    const auto& lines = MillionLines();
    for (auto _ : state) {
        bool ok = CheckDocument("BENCH.FLD", lines);
        if (!ok)
            state.SkipWithError("the generated file does not pass");
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes(lines)));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_CheckDocumentInMemory)->Unit(benchmark::kMillisecond);

void BM_ReadAndCheckFile(benchmark::State& state)
{
    // The process id keeps two runs at the same time from writing to one file.
    const std::string path = "/tmp/tessal-bench-" + std::to_string(::getpid()) + ".FLD";
    std::string error;
    if (!WriteTextLines(path, MillionLines(), error)) {
        state.SkipWithError(("cannot write " + path + ": " + error).c_str());
        return;
    }
    for (auto _ : state) {
        TextLines lines;
        if (!ReadTextLines(path, lines, error) || !CheckDocument(path, lines)) {
            state.SkipWithError("read or check failed");
            // Leaving by break and not by return lets the remove below still delete the file.
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes(MillionLines())));
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadAndCheckFile)->Unit(benchmark::kMillisecond);

void BM_ParseFldLine(benchmark::State& state)
{
    const std::string line = "FS,10234,123.4530,250.125,90.0000,1.500,R,2.000,CURB";
    std::string carried;
    FldRecType record;
    for (auto _ : state) {
        bool ok = ParseFldLine(line, 2, carried, record);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseFldLine);

void BM_ConvertNumberText(benchmark::State& state)
{
    const std::string text = "123.4530";
    double value = 0;
    for (auto _ : state) {
        bool ok = ConvertNumberText(text, value);
        // Both results are handed over, or the optimiser could drop work whose outcome is not
        // used.
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ConvertNumberText);

// Failing lines must not print while timing.
struct Silence {
    // The member sink is constructed before this body runs, though it is declared below it.
    Silence() { SetUserMessages(&sink); }
    NoMessages sink;
} silence;

} // namespace

BENCHMARK_MAIN();
