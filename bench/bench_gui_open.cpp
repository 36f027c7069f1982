// The desktop program's speed: the main window from construction to shown,
// opening a 1,000,000-line coordinate file into a window, and one keystroke
// in that window. Runs on Qt's offscreen platform unless another is set.
#include "CoordinateWindow.h"
#include "LineEditor.h"
#include "MainWindow.h"
#include "UiDialogs.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Answers every dialog with OK/No/Cancel at once, so nothing waits.
class SilentDialogs final : public UiDialogs {
public:
    DialogAnswer message(QWidget*, MessageKind, const QString&, DialogButtons buttons) override
    {
        return buttons == DialogButtons::Ok ? DialogAnswer::Ok : DialogAnswer::No;
    }
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    bool chooseFont(QWidget*, const QFont&, QFont&) override { return false; }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
    bool askText(QWidget*, const QString&, const QString&, QString&) override { return false; }
    bool askNumber(QWidget*, const QString&, const QString&, int&, int, int) override { return false; }
    // 0 is QDialog::Rejected; the dialog is neither shown nor run.
    int showModal(QDialog&) override { return 0; }
};

// Holds the one QApplication and what it depends on. QApplication keeps references to argc and
// argv, so they must outlive it: as members declared before app they are ready when the
// constructor body builds it, and are destroyed after it.
struct GuiEnvironment {
    GuiEnvironment()
    {
        // The platform is chosen when QApplication is constructed, so the variable has to be set
        // first.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        setDialogs(&dialogs);
        // On Unix this sends the settings to a temporary directory, so a run neither reads nor
        // changes the user's own. The path has to be set before the first QSettings object is
        // made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    }
    int argc = 1;
    char name[16] = "bench_gui_open";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    SilentDialogs dialogs;
    QTemporaryDir settingsDir;
};

// Each benchmark calls this before it makes a widget, as a QWidget needs a QApplication; the first
// call builds it and later ones return the same.
GuiEnvironment& gui()
{
    static GuiEnvironment environment;
    return environment;
}

// Nothing is listed, and nothing opens.
PortScanner noPorts() { return PortScanner(); }

// About 60 MB: ids, nine decimals, a tenth without elevation.
const QString& millionLineFile()
{
    // Static, so the directory lasts until the program ends and the benchmarks share one file; a
    // path that is no longer empty marks it as made.
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("BIG.CRD"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return path;
        std::string chunk;
        for (int i = 0; i < 1000000; ++i) {
            // For i = 10 the line is PT10,10010.123456789,20010.987654321,,IRON PIN: the elevation
            // is left empty when i divides by ten, and its commas stay.
            chunk += "PT" + std::to_string(i) + ',' + std::to_string(10000 + i % 7919) + ".123456789," +
                     std::to_string(20000 + i % 6007) + ".987654321,";
            if (i % 10)
                chunk += std::to_string(100 + i % 97) + ".250000000";
            chunk += ",IRON PIN\r\n";
            // Written out whenever more than 1 MiB has gathered, so the whole file is never held
            // in memory here; the rest goes out after the loop.
            if (chunk.size() > (1 << 20)) {
                file.write(chunk.data(), static_cast<qint64>(chunk.size()));
                chunk.clear();
            }
        }
        file.write(chunk.data(), static_cast<qint64>(chunk.size()));
    }
    return path;
}

void BM_MainWindowStart(benchmark::State& state)
{
    gui();
    for (auto _ : state) {
        // Built and destroyed within the pass, so taking the window down is timed too.
        MainWindow form(noPorts());
        form.showMaximized();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.isVisible());
    }
}
BENCHMARK(BM_MainWindowStart)->Unit(benchmark::kMillisecond);

void BM_OpenMillionLineCoordinateFile(benchmark::State& state)
{
    gui();
    const QString path = millionLineFile();
    MainWindow form(noPorts());
    form.resize(1200, 900);
    form.show();
    QCoreApplication::processEvents();
    // The first open takes its memory fresh from the system, as a user's
    // first open does; later ones may find what the one before freed.
    double firstSeconds = -1;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        form.openFiles({path});
        // Work that opening has posted to the event queue counts as part of the open.
        QCoreApplication::processEvents();
        if (firstSeconds < 0)
            firstSeconds = clock.nsecsElapsed() / 1e9;
        state.PauseTiming();
        DocumentWindow* child = form.activeDocumentWindow();
        if (!child || child->editor()->lineCount() < 1000000)
            state.SkipWithError("the file did not load");
        // Deleted directly, so no close event is sent, and a null child does no harm. The events
        // that follow are run before the clock starts again.
        delete child;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["first_s"] = firstSeconds;
}
// A fixed count also stops the library from making trial runs, which would use up the first open
// that first_s is to measure.
BENCHMARK(BM_OpenMillionLineCoordinateFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeystrokeInMillionLineWindow(benchmark::State& state)
{
    gui();
    MainWindow form(noPorts());
    form.resize(1200, 900);
    form.show();
    form.openFiles({millionLineFile()});
    DocumentWindow* child = form.activeDocumentWindow();
    LineEditor* editor = child->editor();
    // Half way down the file, then scrolled into view, so that the edited line is among those
    // repainted.
    editor->setCaret(LineEditor::Position{500000, 0});
    editor->ensureCaretVisible();
    QCoreApplication::processEvents();
    // One pass is one key, so the time given averages insertions and backspaces, and the text is
    // whole again after every second pass.
    bool insert = true;
    for (auto _ : state) {
        // Typing a digit and taking it back, each with its repaint.
        QKeyEvent press(QEvent::KeyPress, insert ? Qt::Key_7 : Qt::Key_Backspace, Qt::NoModifier,
                        insert ? QStringLiteral("7") : QString());
        // Both sendEvent and repaint() do their work before they return; a posted event or
        // update() would leave it outside the pass.
        QApplication::sendEvent(editor, &press);
        editor->viewport()->repaint();
        insert = !insert;
    }
    child->setModified(false);
}
BENCHMARK(BM_KeystrokeInMillionLineWindow)->Unit(benchmark::kMicrosecond);

// Tools > Sort > Alphabetic on the million-line window, then Edit > Undo,
// each with the repaint that follows; the counters give the two apart.
void BM_SortAndUndoMillionLineWindow(benchmark::State& state)
{
    gui();
    MainWindow form(noPorts());
    form.resize(1200, 900);
    form.show();
    form.openFiles({millionLineFile()});
    auto* child = qobject_cast<CoordinateWindow*>(form.activeDocumentWindow());
    if (!child) {
        state.SkipWithError("the file did not load");
        return;
    }
    const QString firstBefore = child->editor()->lineText(0);
    double sortSeconds = 0;
    double undoSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        child->sortAlphabeticallyAction()->trigger();
        child->editor()->viewport()->repaint();
        sortSeconds += clock.nsecsElapsed() / 1e9;
        clock.restart();
        // Undo also puts the original order back, so the next pass sorts the same lines.
        form.undoAction()->trigger();
        child->editor()->viewport()->repaint();
        undoSeconds += clock.nsecsElapsed() / 1e9;
        if (child->editor()->lineText(0) != firstBefore)
            state.SkipWithError("undo did not bring the text back");
    }
    // The sums are divided by the number of passes: 6 s over 3 passes is shown as 2.
    state.counters["sort_s"] = benchmark::Counter(sortSeconds, benchmark::Counter::kAvgIterations);
    state.counters["undo_s"] = benchmark::Counter(undoSeconds, benchmark::Counter::kAvgIterations);
    child->setModified(false);
}
BENCHMARK(BM_SortAndUndoMillionLineWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
