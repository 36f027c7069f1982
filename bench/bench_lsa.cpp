// The least-squares export of a 1,000,000-line field file: the conversion in
// memory, with the document check before it, the export of lines already in
// memory to a file, and the whole of `tessal lsa` from the field file on disk
// to the replaced output file.
#include "export/LeastSquares.h"
#include "records/SurveyRecords.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class NoMessages final : public UserMessages {
public:
    void Show(MessageKind, const std::string&) override {}
};

// Setups with a backsight and shots of every kind the export treats
// differently: plain, with each offset direction, angle-only, X-marked, with
// and without heights; notes and blank lines between. The same every run.
std::vector<std::string> FieldLines(std::size_t count)
{
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    auto dms = [&next](std::uint32_t maxDegrees) {
        return std::to_string(next(maxDegrees)) + "." + std::to_string(10 + next(50)) + std::to_string(10 + next(50));
    };
    auto length = [&next] { return std::to_string(1 + next(500)) + "." + std::to_string(100 + next(900)); };
    const char* offsets[] = {"", "", "", ",L,", ",R,", ",B,", ",F,"};

    std::vector<std::string> lines;
    lines.reserve(count);
    lines.push_back("Tessal 1.05");
    std::uint32_t station = 1;
    while (lines.size() + 3 <= count) {
        lines.push_back("");
        lines.push_back("OCC,CP" + std::to_string(station) + ",IRON PIN,CP" + std::to_string(station + 1) + ",NAIL,," +
                        length());
        lines.push_back("BS," + dms(360) + "," + length() + "," + dms(180) + ",1.500");
        const std::uint32_t shots = 5 + next(40);
        for (std::uint32_t i = 0; i < shots && lines.size() < count; ++i) {
            const std::uint32_t kind = next(20);
            std::string line = kind == 0 ? "xFS," : "FS,";
            line += std::to_string(station * 100 + i) + "," + dms(360);
            if (kind == 1) {
                line += ",,,,,,EDGE OF PAVEMENT";
            } else {
                const char* offset = offsets[next(7)];
                line += "," + length() + "," + dms(180) + ",2.000" + offset;
                if (*offset)
                    line += "1." + std::to_string(100 + next(900));
                else
                    line += ",,";
                line += ",TOP BANK";
            }
            lines.push_back(line);
        }
        if (next(4) == 0 && lines.size() < count)
            lines.push_back("NT,STATION " + std::to_string(station) + " SET ON IRON PIN WITH CAP");
        ++station;
    }
    while (lines.size() < count)
        lines.push_back("NT,END");
    return lines;
}

const std::vector<std::string>& MillionLines()
{
    static const std::vector<std::string> lines = FieldLines(1000000);
    return lines;
}

LeastSquaresLayout LayoutOf(const benchmark::State& state)
{
    return state.range(0) == 3 ? LeastSquaresLayout::Ls3D : LeastSquaresLayout::Lsa2D;
}

void BM_BuildLeastSquaresText(benchmark::State& state)
{
    const auto& lines = MillionLines();
    for (auto _ : state) {
        std::string text;
        if (!BuildLeastSquaresText(lines, LayoutOf(state), text))
            state.SkipWithError("the generated file does not convert");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_BuildLeastSquaresText)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_CheckAndBuild(benchmark::State& state)
{
    const auto& lines = MillionLines();
    for (auto _ : state) {
        std::string text;
        if (!CheckDocument("BENCH.FLD", lines) || !BuildLeastSquaresText(lines, LayoutOf(state), text))
            state.SkipWithError("the generated file does not pass");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_CheckAndBuild)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The export as the desktop program runs it on a window's lines after the
// check: convert and replace the output file (flushed to disk before the
// rename).
void BM_WriteLeastSquaresFile(benchmark::State& state)
{
    const std::string output = "/tmp/tessal-bench-lsa-" + std::to_string(::getpid()) + ".OUT";
    const auto& lines = MillionLines();
    for (auto _ : state) {
        if (!WriteLeastSquaresFile(lines, LayoutOf(state), output)) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
    std::remove(output.c_str());
}
BENCHMARK(BM_WriteLeastSquaresFile)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `tessal lsa` does: read the file whole into lines as views, check
// and convert in one reading of them, the text going into the temporary
// file as it is made, and replace the output file (flushed to disk before
// the rename).
void BM_ExportFile(benchmark::State& state)
{
    const std::string base = "/tmp/tessal-bench-lsa-" + std::to_string(::getpid());
    const std::string input = base + ".FLD";
    const std::string output = base + ".LSA";
    std::string error;
    if (!WriteTextLines(input, MillionLines(), error)) {
        state.SkipWithError(("cannot write " + input + ": " + error).c_str());
        return;
    }
    for (auto _ : state) {
        std::string contents;
        TextLineViews lines;
        AtomicFileWriter writer;
        if (!ReadTextLineViews(input, contents, lines, error) || !writer.Open(output, error) ||
            !CheckAndBuildLeastSquaresText(input, lines, LayoutOf(state), writer) || !CommitLeastSquaresFile(writer)) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * MillionLines().size()));
    std::remove(input.c_str());
    std::remove(output.c_str());
}
BENCHMARK(BM_ExportFile)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Silence {
    Silence() { SetUserMessages(&sink); }
    NoMessages sink;
} silence;

} // namespace

BENCHMARK_MAIN();
