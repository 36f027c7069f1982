// The import dialog's speed: how long the preview of a file's first 200
// lines takes to follow a change of the layout (the reading, the marks, the
// point table, and the dialog painted again), how long opening the dialog
// on a file takes (the detector on its first 500 lines included), and the
// export preview of a large window. Runs on Qt's offscreen platform unless
// another is set.
#include "CoordinateFormatDialog.h"
#include "UiDialogs.h"
#include "coords/CrdCommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct GuiEnvironment {
    GuiEnvironment()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    }
    int argc = 1;
    char name[20] = "bench_gui_import";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    QTemporaryDir settingsDir;
};

GuiEnvironment& gui()
{
    static GuiEnvironment environment;
    return environment;
}

// A GNSS control list as it comes from the field: a title, a header, seven
// columns of which two are passed over, one bad line in every fifty and a
// point without elevation in every ten.
TextLines controlList(int points)
{
    TextLines lines{"Riverside subdivision - GNSS control, UTM 17N (m)", "Point,Northing,Easting,Elevation,Code,HRMS,VRMS"};
    for (int i = 1; i <= points; ++i) {
        std::string line = std::to_string(1000 + i) + ',' + std::to_string(4512000 + i % 997) + "." +
                           std::to_string(100 + i % 900) + ',' + std::to_string(512000 + i % 883) + ".25,";
        if (i % 50 == 0)
            line = std::to_string(1000 + i) + ",4512345.678,N/A,";
        if (i % 10 != 0)
            line += std::to_string(100 + i % 9) + ".125";
        line += i % 3 ? ",IRON PIN,0.012,0.018" : ",HUB,0.008,0.021";
        lines.push_back(line);
    }
    return lines;
}

struct ShownDialog {
    explicit ShownDialog(int points) : lines(controlList(points))
    {
        dialog.setImportFile(QStringLiteral("RIVERSIDE.csv"), lines);
        dialog.prepare();
        dialog.resize(1120, 760);
        dialog.show();
        QCoreApplication::processEvents();
    }
    GuiEnvironment& environment = gui(); // before any widget
    TextLines lines;
    CoordinateFormatDialog dialog;
};

// One change of a control and the preview it brings: the delimiter is
// switched between comma and semicolon (every line then reads, or none
// does, so both kinds of row are made), and the dialog painted at once.
void BM_ImportPreviewFollowsAChange(benchmark::State& state)
{
    ShownDialog shown(static_cast<int>(state.range(0)));
    CoordinateFormatDialog& d = shown.dialog;
    int flip = 0;
    for (auto _ : state) {
        d.fileTypeGroup()->itemButton(flip++ % 2 ? 0 : 1)->click();
        if (state.range(1) != 0)
            d.repaint();
    }
    if (d.fileModel()->rowCount() != std::min<int>(PreviewFileLines, static_cast<int>(shown.lines.size())))
        state.SkipWithError("the preview does not show the file's first lines");
}
BENCHMARK(BM_ImportPreviewFollowsAChange)
    ->ArgNames({"lines", "paint"})
    ->Args({198, 0})
    ->Args({198, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// A keystroke in a box (the null-elevation text), the commonest change.
void BM_ImportPreviewFollowsTyping(benchmark::State& state)
{
    ShownDialog shown(198);
    CoordinateFormatDialog& d = shown.dialog;
    for (auto _ : state) {
        d.nullElevationTextEntered();
        d.repaint();
    }
}
BENCHMARK(BM_ImportPreviewFollowsTyping)->Unit(benchmark::kMillisecond);

// Opening the dialog on a file: the stored layout, the detector on the
// first 500 lines, the controls and the preview.
void BM_ImportDialogOpens(benchmark::State& state)
{
    gui();
    const TextLines lines = controlList(100000);
    CoordinateFormatDialog d;
    for (auto _ : state) {
        d.setImportFile(QStringLiteral("RIVERSIDE.csv"), lines);
        d.prepare();
    }
    if (!d.guess().found)
        state.SkipWithError("the detector found nothing");
}
BENCHMARK(BM_ImportDialogOpens)->Unit(benchmark::kMillisecond);

// The export preview of a 1,000,000-point window follows a change as fast
// as that of a small one: only its first lines are written.
void BM_ExportPreviewFollowsAChange(benchmark::State& state)
{
    gui();
    TextLines lines;
    lines.reserve(static_cast<std::size_t>(state.range(0)));
    for (int i = 0; i < state.range(0); ++i)
        lines.push_back("PT" + std::to_string(i) + ",4512345.678,512345.25,101.5,IRON PIN");
    CCrdEngine points;
    RebuildPointList(points, lines);
    CoordinateFormatDialog d;
    d.setExportPoints(&points, QStringLiteral("BIG.CRD"));
    d.prepare();
    d.resize(1000, 700);
    d.show();
    QCoreApplication::processEvents();
    int flip = 0;
    for (auto _ : state) {
        d.fileTypeGroup()->itemButton(flip++ % 2 ? 0 : 4)->click();
        d.repaint();
    }
}
BENCHMARK(BM_ExportPreviewFollowsAChange)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
