// The plot of a coordinate window with a million points: frames painted into
// an image as the window would paint them (the whole site, a district, a
// street with its labels, the most marks drawn one by one), and the cost of
// taking in the points from a point list and from a window's text.
//
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "PlotView.h"

#include "coords/CrdCommands.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::size_t pointCount = 1000000;
const QSize FrameSize(1920, 1080);

QApplication& App()
{
    static std::unique_ptr<QApplication> app;
    if (!app) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_gui_plot";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    return *app;
}

// A site of 12 by 8 km in state-plane-like numbers: points strung along
// roads every few metres, and a scatter of topography between them.
const CCrdEngine& site()
{
    static CCrdEngine engine;
    if (!engine.empty())
        return engine;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    engine.points.reserve(pointCount);
    for (std::size_t i = 0; i < pointCount; ++i) {
        double north, east;
        if (i % 3 != 0) {
            // Along one of 400 straight roads.
            const std::size_t road = (i / 3) % 400;
            const double t = next();
            const double n0 = 500000.0 + (road % 20) * 400.0, e0 = 2000000.0 + (road / 20) * 600.0;
            north = n0 + t * 350.0 + next() * 2.0;
            east = e0 + t * 500.0 * ((road % 2) ? 1.0 : -0.3) + next() * 2.0;
        } else {
            north = 500000.0 + next() * 8000.0;
            east = 2000000.0 + next() * 12000.0;
        }
        engine.points.emplace_back("P" + std::to_string(i + 1), north, east, 100.0 + next() * 50.0, "TOPO");
    }
    return engine;
}

// Paints frames of one view. Each frame moves the view by a pixel and back,
// so no frame reuses the one before.
void paintFrames(benchmark::State& state, double zoom)
{
    App();
    PlotView plot;
    plot.resize(FrameSize);
    plot.setPoints(site());
    plot.fitAll();
    plot.zoomAt(QPointF(FrameSize.width() * 0.5, FrameSize.height() * 0.5), zoom);
    std::size_t inView = 0;
    const QRectF frame(QPointF(0, 0), QSizeF(FrameSize));
    for (const SurveyPoint& p : site())
        inView += frame.contains(plot.toScreen(p.northing, p.easting)) ? 1 : 0;
    state.counters["inView"] = static_cast<double>(inView);
    QImage image(FrameSize, QImage::Format_ARGB32_Premultiplied);
    double step = 1.0;
    for (auto _ : state) {
        plot.panBy(QPointF(step, 0));
        step = -step;
        QPainter painter(&image);
        plot.drawView(painter, FrameSize);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PlotWholeSite(benchmark::State& state) { paintFrames(state, 1.0); }
void BM_PlotDistrict(benchmark::State& state) { paintFrames(state, 3.0); }
// About as many points in view as are still drawn as marks.
void BM_PlotMostMarks(benchmark::State& state) { paintFrames(state, 9.5); }
// A thousand points or so in view, with their labels.
void BM_PlotStreet(benchmark::State& state) { paintFrames(state, 40.0); }

void BM_PlotTakeInPointList(benchmark::State& state)
{
    App();
    PlotView plot;
    plot.resize(FrameSize);
    for (auto _ : state)
        plot.setPoints(site());
}

void BM_PlotTakeInText(benchmark::State& state)
{
    App();
    const std::string text = PointsToText(site());
    const LineViews lines = SplitLineViews(text);
    PlotView plot;
    plot.resize(FrameSize);
    for (auto _ : state)
        plot.setLines(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_PlotWholeSite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotDistrict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotMostMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotStreet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotTakeInPointList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotTakeInText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
