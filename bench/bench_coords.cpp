// The coordinate engine on a 1,000,000-point file in memory: reading the
// lines into the point list (also with the newer reading options), writing it
// in three layouts, the sorts and the duplicate search. End-to-end runs through `tessal` are in bench/README.md.
#include "CrdSample.h"
#include "coords/CrdCommands.h"
#include "records/UserMessages.h"

#include <benchmark/benchmark.h>

namespace {

// Times the coordinate engine on one generated million-point file. File keeps its text and Points
// the engine read from it; both are made on first use, shared from then on, and fetched outside
// the timed part. The engine in Points stays constant: the writers and the duplicate search read
// it in place, while each sort works on its own copy. The benchmarks that read a whole file
// install a Silent for their run and set the sink back to null before it goes out of scope.
class Silent final : public UserMessages {
public:
    void Show(MessageKind, const std::string&) override {}
};

const std::string& File()
{
    static const std::string file = CrdSample::MakeFile(1000000);
    return file;
}

const CCrdEngine& Points()
{
    // The sink points to a local Silent during the reading, so it has to be null again before that
    // object is destroyed. A caller that installs its own must do so after this call, since the
    // first call leaves null behind.
    static const CCrdEngine engine = [] {
        Silent silent;
        SetUserMessages(&silent);
        CCrdEngine e;
        RebuildPointListFromText(e, File());
        SetUserMessages(nullptr);
        return e;
    }();
    return engine;
}

void BM_RebuildPointList(benchmark::State& state)
{
    Silent silent;
    SetUserMessages(&silent);
    const std::string& file = File();
    for (auto _ : state) {
        // The engine lives for one pass, so growing and freeing its list are part of the time.
        CCrdEngine engine;
        int failed = RebuildPointListFromText(engine, file);
        benchmark::DoNotOptimize(failed);
    }
    SetUserMessages(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_RebuildPointList)->Unit(benchmark::kMillisecond);

void BM_ParsePoint(benchmark::State& state)
{
    const std::string line = "P123456,5234.873445675,6436.345634567,123.456789012,PK NAIL";
    const CrdFileFormat layout;
    SurveyPoint p;
    for (auto _ : state)
        benchmark::DoNotOptimize(ParsePoint(p, line, layout));
}
BENCHMARK(BM_ParsePoint);

void WriteIn(benchmark::State& state, const CrdFileFormat& layout)
{
    const CCrdEngine& engine = Points();
    for (auto _ : state) {
        std::string text = PointsToText(engine, layout);
        // Handing over the address keeps the optimiser from dropping a write whose result is
        // otherwise unused.
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_WriteDefault(benchmark::State& state) { WriteIn(state, CrdFileFormat()); }
BENCHMARK(BM_WriteDefault)->Unit(benchmark::kMillisecond);

void BM_WriteFixedWidth(benchmark::State& state)
{
    CrdFileFormat fixed;
    fixed.DataDelim = "";
    WriteIn(state, fixed);
}
BENCHMARK(BM_WriteFixedWidth)->Unit(benchmark::kMillisecond);

void BM_WriteNEZPD4(benchmark::State& state)
{
    CrdFileFormat reordered;
    reordered.Order = "NEZPD";
    reordered.NEprec = 4;
    reordered.Zprec = 4;
    WriteIn(state, reordered);
}
BENCHMARK(BM_WriteNEZPD4)->Unit(benchmark::kMillisecond);

void BM_SortAlphabetic(benchmark::State& state)
{
    for (auto _ : state) {
        // The copy is made with the clock stopped, and afresh for each pass, or the second pass
        // would sort points already in order. Its release at the end of the body is timed.
        state.PauseTiming();
        CCrdEngine engine = Points();
        state.ResumeTiming();
        engine.SortAlphabetic();
        benchmark::DoNotOptimize(engine.points.data());
    }
}
BENCHMARK(BM_SortAlphabetic)->Unit(benchmark::kMillisecond);

void BM_SortClosest(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CCrdEngine engine = Points();
        state.ResumeTiming();
        SortClosestTo(engine, "P500000");
        benchmark::DoNotOptimize(engine.points.data());
    }
}
BENCHMARK(BM_SortClosest)->Unit(benchmark::kMillisecond);

void BM_SortNatural(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CCrdEngine engine = Points();
        state.ResumeTiming();
        engine.SortNatural();
        benchmark::DoNotOptimize(engine.points.data());
    }
}
BENCHMARK(BM_SortNatural)->Unit(benchmark::kMillisecond);

// The same points with a header line and semicolons, every id and description
// quoted, read past the header with the newer options.
void BM_ReadPointListNewOptions(benchmark::State& state)
{
    Silent silent;
    SetUserMessages(&silent);
    // The library may call this function several times to settle on an iteration count; being
    // static, the text is built once.
    static const std::string file = [] {
        std::string out = "Point;Northing;Easting;Elevation;Code\r\n";
        const std::string& plain = File();
        // Four quotes are added to a line, so a tenth more room is enough as long as lines average
        // 40 bytes.
        out.reserve(plain.size() * 11 / 10);
        std::size_t start = 0;
        while (start < plain.size()) {
            std::size_t end = plain.find("\r\n", start);
            std::string_view line(plain.data() + start, end - start);
            // The id ends at the first comma and the description begins after the last, as neither
            // holds a comma itself: P7,1234.5,2345.6,,TREE becomes "P7";1234.5;2345.6;;"TREE".
            std::size_t first = line.find(',');
            std::size_t last = line.rfind(',');
            out += '"';
            out.append(line.substr(0, first));
            out += '"';
            for (char c : line.substr(first, last - first))
                out += c == ',' ? ';' : c;
            out += ";\"";
            out.append(line.substr(last + 1));
            out += "\"\r\n";
            start = end + 2;
        }
        return out;
    }();
    CrdFileFormat layout;
    layout.DataDelim = ";";
    layout.StringDelim = "\"";
    layout.OptionalQuotes = true;
    PointReadOptions options;
    options.skipLines = 1;
    options.keepGoing = true;
    for (auto _ : state) {
        CCrdEngine engine;
        engine.format = layout;
        PointReadReport report;
        benchmark::DoNotOptimize(ReadPointListFromText(engine, file, options, report));
        // A pass that read only part of the file would give too short a time, so both the number
        // of points and the list of skipped lines are checked.
        if (engine.size() != 1000000 || !report.skipped.empty())
            state.SkipWithError("the file was not read whole");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    SetUserMessages(nullptr);
}
BENCHMARK(BM_ReadPointListNewOptions)->Unit(benchmark::kMillisecond);

void BM_FindDuplicateIds(benchmark::State& state)
{
    const CCrdEngine& engine = Points();
    std::vector<std::string> ids;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.FindDuplicateIds(ids));
}
BENCHMARK(BM_FindDuplicateIds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
