// File > Export and File > Import > "CAD or GIS file...": each format
// written from a coordinate window and read back by the core, an import
// into a new window, the CRS box and the CRS kept in the settings, the
// command line's messages, a pipe refused, and a long export cancelled.
#include "CoordinateWindowFixture.h"

#include <QMenu>

#if TESSAL_HAVE_GDAL

#include "CrsBox.h"
#include "ExchangeDialog.h"
#include "coords/CrdCommands.h"
#include "exchange/PointExchange.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <sys/stat.h>

namespace {

// Points of UTM zone 15N (EPSG:32615), 8-bit text and a point without
// elevation among them.
const QStringList SiteLines{"STA1,4982950.400213457,500000.123456789,261.375,PK NAIL",
                            "102,4983100.25,500150.5,,IRON PIN", QString::fromLatin1("CP\xc9,4984061.323,500788.016,270.02,CAF\xc9")};
// The stored LastCrs setting is compared with this text exactly, so it is spelled the way the CRS
// box gives codes back: upper-case EPSG, a colon and no blanks.
const QString Utm15 = QStringLiteral("EPSG:32615");

// Parses the lines with the core's RebuildPointList, no window involved. Tests use the result both
// as the points to export and as the points expected back.
CCrdEngine pointsOf(const QStringList& lines)
{
    TextLines text;
    for (const QString& line : lines)
        text.push_back(line.toLatin1().toStdString());
    CCrdEngine engine;
    RebuildPointList(engine, text);
    return engine;
}

// The way back from pointsOf: the core writes its points as text lines. linesOf(pointsOf(x)) is
// therefore x in the core's own layout, which is what a window filled by an import should show.
QStringList linesOf(const CCrdEngine& engine)
{
    TextLines lines;
    PointsToLines(engine, lines);
    QStringList out;
    for (const std::string& line : lines)
        out.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
    return out;
}

} // namespace

// Dialogs run modally inside trigger(), so a test first registers its answer with answerWith or
// answerModal, then triggers the menu action, and checks the outcome once trigger() has returned.
// Registering after the trigger would be too late.
class ExchangeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CoordinateWindowFixture> f;

    // The texts build up over the life of the fixture. A test that runs several dialogs and wants
    // the messages of one alone has to clear them in between.
    QStringList shown() const { return f->dialogs().messageTexts(); }

    // Answers the next dialog of type D: `fill` sets its entries, then OK,
    // and the work runs to its end. Returns what the dialog ended with;
    // `stayedOpen` tells a failure that kept it open for correction.
    template <class D>
    void answerWith(std::function<void(D&)> fill, bool* stayedOpen = nullptr, bool pressOk = true)
    {
        // The lambda runs later, when the dialog is up and answerWith has long returned, so its
        // captures are copies. stayedOpen is copied as a pointer: the caller's bool must live
        // until the action's trigger() is over.
        f->answerModal<D>([fill, stayedOpen, pressOk](D& dialog) {
            fill(dialog);
            if (pressOk)
                dialog.okButton()->click();
            // qWaitFor keeps events running, which lets the dialog learn that its work has ended.
            // After 60 seconds the answer is -1, distinct from Rejected (0) and Accepted (1), and
            // stayedOpen keeps the caller's value.
            if (!QTest::qWaitFor([&] { return !dialog.isBusy(); }, 60000))
                return -1; // never ended
            // A dialog's result turns to Accepted when it accepts. Idle again after OK without
            // that result means the work failed and the dialog is still up for another try.
            if (stayedOpen)
                *stayedOpen = dialog.result() != QDialog::Accepted && !dialog.isBusy();
            return dialog.result();
        });
    }

    // Runs one whole export through the menu action and comes back when the dialog has ended. The
    // CRS goes in as given, wrong ones included; an empty one clears whatever code the box offered
    // from the settings.
    void exportTo(const QString& path, const QString& crs, bool* stayedOpen = nullptr)
    {
        answerWith<ExportExchangeDialog>(
            [path, crs](ExportExchangeDialog& d) {
                d.fileEdit()->setText(path);
                d.crsBox()->setCode(crs);
            },
            stayedOpen);
        f->mainWindow().exportExchangeFileAction()->trigger();
    }

private Q_SLOTS:
    // Qt Test calls init and cleanup around every test function and every data row, so rows that
    // reuse a name such as P.gpkg do not meet each other's files.
    void init() { f = std::make_unique<CoordinateWindowFixture>(); }
    void cleanup()
    {
        // The list belongs to the fixture, so it is copied before the reset. The check comes last
        // because QVERIFY2 returns from the function when it fails, which would skip the teardown.
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void theMenusHoldTheCommands()
    {
        MainWindow& form = f->mainWindow();
        QCOMPARE(form.importExchangeFileAction()->text(), QStringLiteral("CAD or &GIS file..."));
        QCOMPARE(form.exportExchangeFileAction()->text(), QStringLiteral("CAD or &GIS file..."));
        // The menus are looked up by object name, not by title, so the names importMenu and
        // exportMenu are part of what this test holds fixed.
        QVERIFY(form.findChild<QMenu*>(QStringLiteral("importMenu"))->actions().contains(form.importExchangeFileAction()));
        QVERIFY(form.findChild<QMenu*>(QStringLiteral("exportMenu"))->actions().contains(form.exportExchangeFileAction()));
    }

    void eachFormatReadsBackWithTheCore_data()
    {
        QTest::addColumn<QString>("name");
        // The extension in the row's name is what picks the format, both in the export dialog and
        // in ExchangeFormatFromPath for the reading back.
        for (const char* name : {"SITE.dxf", "SITE.gpkg", "SITE.shp", "SITE.geojson", "SITE.kml", "SITE.csv"})
            QTest::newRow(name) << name;
    }
    void eachFormatReadsBackWithTheCore()
    {
        QFETCH(QString, name);
        CoordinateWindow* window = f->coordinateWindow(SiteLines);
        // Nothing is saved under this name. It is set because the dialog builds its proposal from
        // it: SITE.CRD in the test's folder should give SITE.dxf in the same folder, and the label
        // shows the bare file name.
        window->fileName = f->filePath("SITE.CRD");
        QString proposed;
        QString counted;
        answerWith<ExportExchangeDialog>([&](ExportExchangeDialog& d) {
            // The proposal has to be read before setText puts the row's own name over it.
            proposed = d.path();
            counted = d.pointsLabel()->text();
            d.fileEdit()->setText(f->filePath(name));
            d.crsBox()->setCode(Utm15);
        });
        f->mainWindow().exportExchangeFileAction()->trigger();
        QCOMPARE(shown(), QStringList());
        QCOMPARE(proposed, f->filePath("SITE.dxf"));
        QCOMPARE(counted, QStringLiteral("3 points of SITE.CRD"));

        ImportOptions options;
        QVERIFY(ExchangeFormatFromPath(f->filePath(name).toStdString(), options.format));
        // For an import this is the CRS the points are to have. GeoJSON and KML hold longitude and
        // latitude, so their points must be converted back to UTM 15N before they can be compared.
        options.crs = Utm15.toStdString();
        CCrdEngine back;
        QVERIFY(ImportPoints(f->filePath(name).toStdString(), options, back));
        const CCrdEngine want = pointsOf(SiteLines);
        // The sizes are compared first because the loop indexes both lists by the expected count.
        QCOMPARE(back.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            QCOMPARE(back.points[i].pointId, want.points[i].pointId);
            QCOMPARE(back.points[i].description, want.points[i].description);
            // A double near 4982950 has steps of about 1e-9, and a trip through degrees or decimal
            // text can cost a few of them. One millionth of a metre allows for that and still
            // catches lost decimals.
            QVERIFY(std::fabs(back.points[i].northing - want.points[i].northing) < 1e-6);
            QVERIFY(std::fabs(back.points[i].easting - want.points[i].easting) < 1e-6);
            // Point 102 has no elevation and must come back without one, not with an elevation of
            // 0.
            QCOMPARE(back.points[i].hasElevation, want.points[i].hasElevation);
        }
        // The window is as it was, and the CRS is kept for the next time.
        QCOMPARE(CoordinateWindowFixture::linesOf(window), SiteLines);
        QVERIFY(!window->isModified());
        QCOMPARE(storedSettings().value("LastCrs").toString(), Utm15);
        // The Hidden flag is needed because QDir leaves out names that begin with a dot. A
        // .tessal- entry found here would be a working file the export left behind.
        QCOMPARE(QDir(f->folder()).entryList({QStringLiteral(".tessal-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    void importOpensAWindowWithThePoints()
    {
        const std::string file = f->filePath("SURVEY.gpkg").toStdString();
        ExportOptions options;
        options.crs = Utm15.toStdString();
        QVERIFY(ExportPoints(pointsOf(SiteLines), file, options));
        // With one window already open, a count of 2 afterwards shows that the import opened a
        // window of its own and did not fill this one.
        f->coordinateWindow({"KEEP,1,1"});
        // A folder other than the test's own makes two things visible: Browse starts in lastPath,
        // and lastPath moves to the chosen file's folder after the import.
        f->mainWindow().lastPath = QStringLiteral("/elsewhere");
        f->dialogs().openAnswers = {{f->filePath("SURVEY.gpkg")}};
        QString start;
        answerWith<ImportExchangeDialog>([&](ImportExchangeDialog& d) {
            // With the file box empty, Browse has no path in the box to go by and has to start in
            // lastPath. openStarts records where it started, openAnswers supplies the file picked.
            d.fileEdit()->clear();
            d.browseButton()->click();
            start = f->dialogs().openStarts.value(0);
            // No CRS asks for no conversion: the file is in UTM 15N already, so its numbers come
            // through as they are.
            d.crsBox()->setCode(QString());
        });
        f->mainWindow().importExchangeFileAction()->trigger();

        QCOMPARE(shown(), QStringList());
        QCOMPARE(start, QStringLiteral("/elsewhere"));
        QCOMPARE(f->windowCount(), 2);
        DocumentWindow* window = f->activeWindow();
        QCOMPARE(window->kind, DocumentKind::Coordinate);
        QCOMPARE(CoordinateWindowFixture::linesOf(window), linesOf(pointsOf(SiteLines)));
        // The new window takes the file's base name with .CRD and no folder. It counts as
        // modified, since its points are not yet saved as a coordinate file.
        QCOMPARE(window->fileName, QStringLiteral("SURVEY.CRD"));
        QCOMPARE(window->windowTitle(), QStringLiteral("SURVEY.CRD (Coordinate File)"));
        QVERIFY(window->isModified());
        QCOMPARE(f->mainWindow().lastPath, f->folder());
    }

    void crsBoxFindsByCodeAndByName()
    {
        CrsBox box;
        // A row reads as a code, a blank and a name, so the part before the first blank is the
        // code. The closing line "... and more" would show up here as "...".
        auto codes = [&box] {
            QStringList found;
            for (int i = 0; i < box.matchList()->count(); ++i)
                found.append(box.matchList()->item(i)->text().section(QLatin1Char(' '), 0, 0));
            return found;
        };
        // Real key strokes, so that the search follows the typing as it does for a user; setCode,
        // used further down, puts the whole text in at once.
        QTest::keyClicks(box.edit(), QStringLiteral("26915"));
        QVERIFY2(codes().contains(QStringLiteral("EPSG:26915")), qPrintable(codes().join(' ')));
        // Enter takes the match the list shows first.
        QTest::keyClick(box.edit(), Qt::Key_Return);
        QCOMPARE(box.code(), QStringLiteral("EPSG:26915"));
        QVERIFY2(box.nameLabel()->text().startsWith(QStringLiteral("NAD83 / UTM zone 15N")),
                 qPrintable(box.nameLabel()->text()));

        // keyClicks adds to what is there, so the code taken by Enter has to go first.
        box.edit()->clear();
        // The words match in a different order and case than in "NAD83 / UTM zone 15N", and "zone"
        // is left out, so each word is looked for on its own.
        QTest::keyClicks(box.edit(), QStringLiteral("utm 15n nad83"));
        QVERIFY2(codes().contains(QStringLiteral("EPSG:26915")), qPrintable(codes().join(' ')));
        for (int i = 0; i < box.matchList()->count(); ++i)
            QVERIFY2(box.matchList()->item(i)->text().contains(QStringLiteral("UTM zone 15N"), Qt::CaseInsensitive),
                     qPrintable(box.matchList()->item(i)->text()));
        // Words that find matches are not yet a choice; the label asks for one until a row is
        // clicked or a code is entered.
        QCOMPARE(box.nameLabel()->text(), QStringLiteral("Pick one of the matches, or type its code."));
        // The blank after the number is part of the prefix: without it a longer code beginning
        // with the same digits would count as well.
        const QList<QListWidgetItem*> nad83 = box.matchList()->findItems(QStringLiteral("EPSG:26915 "), Qt::MatchStartsWith);
        QCOMPARE(nad83.size(), 1);
        // Emitting the list's signal stands for a mouse click, so the box need not be shown on
        // screen.
        box.matchList()->itemClicked(nad83[0]);
        QCOMPARE(box.code(), QStringLiteral("EPSG:26915"));

        // Too many to list: a last line says so.
        box.setCode(QStringLiteral("utm"));
        // The rows 0 to MatchLimit - 1 are matches; the one extra row, at index MatchLimit, is the
        // note that there are more.
        QCOMPARE(box.matchList()->count(), CrsBox::MatchLimit + 1);
        QVERIFY(box.matchList()->item(CrsBox::MatchLimit)->text().startsWith(QStringLiteral("... and more")));
        box.setCode(QStringLiteral("no such crs anywhere"));
        QCOMPARE(box.matchList()->count(), 0);
        QCOMPARE(box.nameLabel()->text(), QStringLiteral("No projected CRS has a code or name like this."));
    }

    void theLastCrsIsOfferedAgain()
    {
        f->coordinateWindow(SiteLines);
        // Typed with a leading blank and in lower case; the setting must hold the tidied form,
        // EPSG:26915.
        exportTo(f->filePath("A.gpkg"), QStringLiteral(" epsg:26915"));
        QCOMPARE(shown(), QStringList());
        QCOMPARE(storedSettings().value("LastCrs").toString(), QStringLiteral("EPSG:26915"));
        // In the next export and in the import, in this run and the next.
        QStringList offered;
        auto note = [&](ExchangeDialog& d) { offered.append(d.crsBox()->code()); };
        // The offered code is read untouched and the dialog is then rejected, so the second
        // reading still depends on the first export alone.
        f->answerModal<ExportExchangeDialog>([&](ExportExchangeDialog& d) { note(d); return int(QDialog::Rejected); });
        f->mainWindow().exportExchangeFileAction()->trigger();
        // Stands for closing the program: the next call builds a new main window, which can know
        // the CRS only from the stored settings. The old coordinate window went too, so another is
        // opened, the one counted at the end.
        f->dropMainWindow();
        f->coordinateWindow(SiteLines);
        f->answerModal<ImportExchangeDialog>([&](ImportExchangeDialog& d) { note(d); return int(QDialog::Rejected); });
        f->mainWindow().importExchangeFileAction()->trigger();
        QCOMPARE(offered, (QStringList{"EPSG:26915", "EPSG:26915"}));
        QCOMPARE(f->windowCount(), 1);
    }

    void exportMessagesNameTheDialogsBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("crs");
        QTest::addColumn<QString>("message");
        QTest::newRow("GeoJSON without a CRS")
            << "P.geojson" << ""
            << "GeoJSON holds longitude and latitude: name the CRS of the northings and eastings in the CRS box so "
               "that they can be converted";
        QTest::newRow("KML without a CRS")
            << "P.kml" << ""
            << "KML holds longitude and latitude: name the CRS of the northings and eastings in the CRS box so that "
               "they can be converted";
        // Here the kind of CRS is refused and not the format: EPSG:4326 counts in degrees, while
        // northings and eastings are lengths.
        QTest::newRow("a geographic CRS")
            << "P.gpkg" << "EPSG:4326"
            << "EPSG:4326 (WGS 84) is not a projected CRS (its unit is the degree): northings and eastings need a "
               "projected one, such as a UTM zone or a state plane zone";
        // The same words find matches in the box's list, but left unpicked they are still not a
        // code, and the export says so.
        QTest::newRow("words, not a code")
            << "P.gpkg" << "utm 15n"
            << "\"utm 15n\" is not a CRS code: give one as EPSG and its number, such as EPSG:26915";
    }
    void exportMessagesNameTheDialogsBoxes()
    {
        QFETCH(QString, name);
        QFETCH(QString, crs);
        QFETCH(QString, message);
        CoordinateWindow* window = f->coordinateWindow(SiteLines);
        bool stayedOpen = false;
        exportTo(f->filePath(name), crs, &stayedOpen);
        QCOMPARE(shown(), QStringList{message});
        QVERIFY(stayedOpen); // to be corrected
        QVERIFY(!QFileInfo::exists(f->filePath(name)));
        // The window was made from lines in memory, so the folder must be quite empty: neither the
        // target nor a hidden working file. NoDotAndDotDot is needed because there is no name
        // filter here to drop "." and "..".
        QCOMPARE(QDir(f->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(CoordinateWindowFixture::linesOf(window), SiteLines);
        // The CRS is kept only after an export that worked; a refused one must not be offered
        // again next time.
        QVERIFY(!storedSettings().contains("LastCrs"));
    }

    // The core's messages, with the boxes of the dialog where the command
    // line names its options; each is mended in the dialog itself.
    void importMessagesNameTheDialogsBoxes()
    {
        const QString blocks = QStringLiteral(TESSAL_SOURCE_DIR "/tests/fixtures/gis_blocks.dxf");
        ExportOptions lonLat;
        lonLat.format = ExchangeFormat::GeoJson;
        lonLat.crs = Utm15.toStdString();
        QVERIFY(ExportPoints(pointsOf(SiteLines), f->filePath("P.geojson").toStdString(), lonLat));
        // The quotes make A,1 a single field, so the name column gives an id with a comma in it.
        // The code column holds K1, an id that can be used instead.
        f->writeFile(QStringLiteral("COMMA.csv"), "name,code,x,y\r\n\"A,1\",K1,500000,4982950\r\n");
        f->writeFile(QStringLiteral("a.csv"), "id,x,y\r\nA,1,2\r\n");
        f->writeFile(QStringLiteral("b.csv"), "id,x,y\r\nB,3,4\r\n");
        // A GeoPackage of two layers, the second added to the first.
        for (QString layer : {"a", "b"}) {
            // Needs the ogr2ogr program on the path. The layers take the names of the CSV files, a
            // and b, and the two -oo options tell GDAL which columns hold the point's x and y.
            QProcess ogr2ogr;
            ogr2ogr.setWorkingDirectory(f->folder());
            QStringList arguments{"-f", "GPKG", "TWO.gpkg", layer + ".csv", "-oo", "X_POSSIBLE_NAMES=x", "-oo",
                                  "Y_POSSIBLE_NAMES=y"};
            // The second run has to open the existing TWO.gpkg and add its layer to it, hence
            // -update for b alone.
            if (layer == "b")
                arguments.prepend("-update");
            ogr2ogr.start(QStringLiteral("ogr2ogr"), arguments);
            QVERIFY(ogr2ogr.waitForFinished(30000));
            QVERIFY2(ogr2ogr.exitCode() == 0, ogr2ogr.readAllStandardError().constData());
        }
        // Empty lines stand for an import that fails. Messages do not: the last case gives two
        // notes and still opens its window.
        struct Case {
            QString file;
            QString layer;
            QString idField;
            QStringList messages;
            QStringList lines; // of the new window; none when the import failed
        };
        const QString vertices = QStringLiteral("by ticking \"Take the vertices of lines and polygons as points too\"");
        // Coordinate lines put the northing first, so the row B,3,4 of b.csv, with x 3 and y 4, is
        // expected as "B,4,3,,".
        const Case cases[] = {
            {f->filePath("P.geojson"), "", "", {"its points are in EPSG:4326 (WGS 84), longitude and latitude: name the "
                                                "projected CRS they are to have in the CRS box"}, {}},
            {f->filePath("TWO.gpkg"), "", "", {"it holds 2 layers (a, b): choose one in the Layer box"}, {}},
            {f->filePath("TWO.gpkg"), "b", "", {}, {"B,4,3,,"}},
            {f->filePath("COMMA.csv"), "", "", {"feature 1: its id \"A,1\" holds a comma, which a coordinate file "
                                                "cannot hold in an id: choose another field in the Id field box"}, {}},
            {f->filePath("COMMA.csv"), "", "code", {}, {"K1,4982950,500000,,K1"}},
            {f->filePath("P.gpkg"), "", "", {"cannot read it as a GeoPackage file: check that it is one, or give its "
                                             "format by the extension of its name"}, {}},
            {blocks, "BOUNDARY", "", {"it holds no point features, only 1 line and 0 polygons: take their vertices as "
                                      "points " + vertices}, {}},
            {blocks, "", "", {"3 lines and 0 polygons were left out: take their vertices as points " + vertices,
                              "2 points had no label beside them with their id and were numbered by their place in "
                              "the file: name the field to take in the Id field box"},
             {"1,2000,1000,50,", "2,2500,1500,10,"}},
        };
        // The name promises a GeoPackage and the content is plain text, so the extension is
        // accepted and the failure comes from reading the file.
        f->writeFile(QStringLiteral("P.gpkg"), "not a GeoPackage\r\n");
        for (const Case& c : cases) {
            // Windows pile up from case to case, so the count is taken afresh: a success adds one,
            // a failure none.
            const int before = f->windowCount();
            // The messages of the case before would otherwise still be in shown().
            f->dialogs().messages.clear();
            bool stayedOpen = false;
            answerWith<ImportExchangeDialog>(
                [&](ImportExchangeDialog& d) {
                    d.fileEdit()->setText(c.file);
                    d.crsBox()->setCode(QString());
                    d.layerEdit()->setText(c.layer);
                    d.idFieldEdit()->setText(c.idField);
                },
                &stayedOpen);
            f->mainWindow().importExchangeFileAction()->trigger();
            QCOMPARE(shown(), c.messages);
            QCOMPARE(stayedOpen, c.lines.isEmpty());
            QCOMPARE(f->windowCount(), before + (c.lines.isEmpty() ? 0 : 1));
            // After a failure the active window would be one from an earlier case, so its lines
            // are compared only when a new one is expected.
            if (!c.lines.isEmpty())
                QCOMPARE(CoordinateWindowFixture::linesOf(f->activeWindow()), c.lines);
        }
    }

    void aFileOfAnotherExtensionCannotBeChosen()
    {
        f->coordinateWindow(SiteLines);
        QStringList seen;
        f->answerModal<ExportExchangeDialog>([&](ExportExchangeDialog& d) {
            d.fileEdit()->setText(f->filePath("P.txt"));
            seen = {d.formatLabel()->text(), d.okButton()->isEnabled() ? "OK" : "no OK"};
            // The same dialog recovers as soon as the name is mended, and the upper-case extension
            // shows that case does not matter.
            d.fileEdit()->setText(f->filePath("P.GPKG"));
            seen += {d.formatLabel()->text(), d.okButton()->isEnabled() ? "OK" : "no OK"};
            return int(QDialog::Rejected);
        });
        f->mainWindow().exportExchangeFileAction()->trigger();
        QCOMPARE(seen, (QStringList{"Unknown: the name must end in .dxf, .gpkg, .shp, .geojson, .kml or .csv", "no OK",
                                    "GeoPackage, in grid coordinates", "OK"}));
    }

    void anExistingFileIsReplacedOnlyWhenTheUserSaysSo()
    {
        f->coordinateWindow(SiteLines);
        f->writeFile(QStringLiteral("OLD.csv"), "kept\r\n");
        // The answer to the question about replacing is set before the export that asks it. After
        // No, the dialog stays open for another name and the old bytes must be untouched.
        f->dialogs().answers = {DialogAnswer::No};
        bool stayedOpen = false;
        exportTo(f->filePath("OLD.csv"), QString(), &stayedOpen);
        QCOMPARE(shown(), QStringList{QDir::toNativeSeparators(f->filePath("OLD.csv")) +
                                      QStringLiteral(" already exists. Do you want to replace it?")});
        QCOMPARE(f->dialogs().messages[0].buttons, DialogButtons::YesNo);
        QVERIFY(stayedOpen);
        QCOMPARE(UiFixture::readFile(f->filePath("OLD.csv")), QByteArray("kept\r\n"));
        f->dialogs().answers = {DialogAnswer::Yes};
        exportTo(f->filePath("OLD.csv"), QString());
        // The second export writes over the same file: the old "kept" line gives way to rows with
        // the id and the description side by side.
        QVERIFY(UiFixture::readFile(f->filePath("OLD.csv")).contains("STA1,PK NAIL"));
    }

    void importOfAPipeIsRefused()
    {
        // GDAL would wait for the pipe's writer with the window waiting on it.
        QCOMPARE(::mkfifo(QFile::encodeName(f->filePath("PIPE.dxf")).constData(), 0600), 0);
        bool stayedOpen = false;
        answerWith<ImportExchangeDialog>(
            [&](ImportExchangeDialog& d) {
                d.fileEdit()->setText(f->filePath("PIPE.dxf"));
                d.crsBox()->setCode(QString());
            },
            &stayedOpen);
        f->mainWindow().importExchangeFileAction()->trigger();
        QCOMPARE(shown(), QStringList{"cannot read the file: Not a regular file (a device, a pipe or a socket)"});
        QVERIFY(stayedOpen);
        QCOMPARE(f->windowCount(), 0);
    }

    void aLongExportShowsItsProgressAndCancelWritesNothing()
    {
        QStringList many;
        // Enough points for the work to be caught while it runs. Their places form a grid of 1000
        // northings by 300 eastings, none used twice: i = 1234 gives northing 4983184 and easting
        // 500001.
        for (int i = 0; i < 300000; ++i)
            many.append(QStringLiteral("P%1,%2,%3,100,x").arg(i).arg(4982950 + i % 1000).arg(500000 + i / 1000));
        CoordinateWindow* window = f->coordinateWindow(many);
        // Left to run, the progress reaches the window while the points go out.
        int updates = 0;
        f->answerModal<ExportExchangeDialog>([&](ExportExchangeDialog& d) {
            // The connection lives as long as this local object, so the counting stops when the
            // lambda returns and the cancelled export below adds nothing to updates.
            QObject counter;
            connect(&d, &ExchangeDialog::progressChanged, &counter, [&updates] { ++updates; });
            d.fileEdit()->setText(f->filePath("MANY.csv"));
            d.crsBox()->setCode(QString());
            d.okButton()->click();
            return QTest::qWaitFor([&] { return !d.isBusy(); }, 60000) ? d.result() : -1;
        });
        f->mainWindow().exportExchangeFileAction()->trigger();
        // A report at the start and one at the end would not do; more than 10 shows that they
        // arrive during the work, with the window's events still running.
        QVERIFY2(updates > 10, qPrintable(QString::number(updates)));
        QVERIFY(QFileInfo::exists(f->filePath("MANY.csv")));

        // Cancelled as soon as it starts: nothing written, nothing said.
        int result = -1;
        f->answerModal<ExportExchangeDialog>([&](ExportExchangeDialog& d) {
            d.fileEdit()->setText(f->filePath("MANY.gpkg"));
            d.okButton()->click();
            // Read right after the click: the work must go on in the background while click() has
            // already returned, or there would be nothing to cancel.
            const bool busy = d.isBusy();
            d.cancelButton()->click();
            const bool ended = QTest::qWaitFor([&] { return !d.isBusy(); }, 60000);
            // -2 means the export was never seen running or did not end in time, so neither can
            // pass for a proper cancel. The -1 set above stays if the dialog never came up.
            result = busy && ended ? d.result() : -2;
            return d.result();
        });
        f->mainWindow().exportExchangeFileAction()->trigger();
        QCOMPARE(result, int(QDialog::Rejected));
        // The messages were not cleared in between, so this covers the finished export as well as
        // the cancelled one.
        QCOMPARE(shown(), QStringList());
        QVERIFY(!QFileInfo::exists(f->filePath("MANY.gpkg")));
        QCOMPARE(QDir(f->folder()).entryList({QStringLiteral(".tessal-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
        QCOMPARE(window->fileLines().size(), std::size_t(300000));
    }
};

#else

// Bears the same name as the class in the other branch, so that QTEST_MAIN and the moc include
// below serve whichever of the two is compiled.
class ExchangeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CoordinateWindowFixture> f;

private Q_SLOTS:
    void init() { f = std::make_unique<CoordinateWindowFixture>(); }
    void cleanup() { f.reset(); }

    void withoutGdalTheCommandsSaySo()
    {
        // No dialog answer is registered: without GDAL the menu items still exist, and triggering
        // one must lead to a message and nothing more.
        for (QAction* item : {f->mainWindow().importExchangeFileAction(), f->mainWindow().exportExchangeFileAction()})
            item->trigger();
        const QString text = QStringLiteral("This build of Tessal T&C has no GDAL, so it reads and writes no CAD or "
                                            "GIS files: File > Import > Coord File and File > Export > Coord File "
                                            "(the text layouts) are what it has.");
        // The same text twice, once for the import command and once for the export command.
        QCOMPARE(f->dialogs().messageTexts(), (QStringList{text, text}));
        QCOMPARE(f->windowCount(), 0);
    }
};

#endif

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class is complete; without it the Q_OBJECT parts would not link.
QTEST_MAIN(ExchangeTest)
#include "Exchange_test.moc"
