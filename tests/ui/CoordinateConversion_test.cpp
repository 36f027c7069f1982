// The File menu's conversions: import of a foreign coordinate file into a
// new window, export of a coordinate window in a chosen layout, and the two
// least-squares exports of a field window.
#include "CoordinateWindowFixture.h"

#include "CoordinateFormatDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

// Drives the conversions through the main window's own menu actions and looks at what they leave
// behind: windows, files, messages and stored settings. The dialogs are answered by script, so a
// test first puts its files and answers into the fixture and then triggers the action, which has
// run through its dialogs by the time trigger() returns. The fixture records the messages and save
// requests it was shown, and the tests compare these afterwards. Every test row gets a fixture of
// its own, and cleanup() fails the row if a dialog came up that was not expected.
Q_DECLARE_METATYPE(QList<DialogAnswer>)

namespace {

// Ends in a slash so that a file name can be appended directly. The tests read from this folder
// and write to the fixture's own.
const QString Fixtures = QStringLiteral(TESSAL_SOURCE_DIR "/tests/fixtures/");

} // namespace

// QTest runs each test once for every row of the function with the same name and _data at its end,
// with init() before and cleanup() after. A column's name and type have to match the QFETCH that
// reads it.
class CoordinateConversionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CoordinateWindowFixture> f;

    QStringList shownMessages() const { return f->dialogs().messageTexts(); }

    // Answers the format dialog: picks a file type, then OK (or Cancel).
    void answerFormat(int fileType, bool ok = true)
    {
        // This only registers the answer; the dialog opens later, when the action is triggered.
        // The lambda therefore captures its values by copy, as the arguments of answerFormat() are
        // gone by then. The file type is the id of a button in the dialog's group.
        f->answerModal<CoordinateFormatDialog>([fileType, ok](CoordinateFormatDialog& d) {
            d.fileTypeGroup()->itemButton(fileType)->click();
            (ok ? d.okButton() : d.cancelButton())->click();
            return d.result();
        });
    }

    // Writes the bytes into the fixture's folder and opens them as a user's file. The window
    // returned is the active one, which is the one just opened.
    DocumentWindow* openFile(const QString& name, const QByteArray& bytes)
    {
        f->writeFile(name, bytes);
        f->mainWindow().openFiles({f->filePath(name)});
        return f->activeWindow();
    }

private Q_SLOTS:
    void init() { f = std::make_unique<CoordinateWindowFixture>(); }
    void cleanup()
    {
        // The list belongs to the fixture, so it is copied before the fixture is destroyed. The
        // check comes last because a failing QVERIFY2 returns at once and would otherwise leave
        // the old fixture standing.
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void importOfASpaceDelimitedFile()
    {
        // The second line has runs of two and three spaces and no elevation or description. A run
        // counts as one separator, so the line arrives as "B,10,20,,".
        f->writeFile(QStringLiteral("SURVEY.PTS.TXT"), "A 1 2 3 desc\r\nB  10   20\r\nC 5 6 7 post\r\n");
        f->mainWindow().lastPath = f->folder();
        f->dialogs().openAnswers = {{f->filePath("SURVEY.PTS.TXT")}};
        // File type 3 is the space-delimited layout, the same number the export rows use.
        answerFormat(3);
        f->mainWindow().importCoordinateFileAction()->trigger();

        QCOMPARE(f->windowCount(), 1);
        auto* window = qobject_cast<CoordinateWindow*>(f->activeWindow());
        QVERIFY(window);
        QCOMPARE(CoordinateWindowFixture::linesOf(window), (QStringList{"A,1,2,3,desc", "B,10,20,,", "C,5,6,7,post"}));
        // The name is cut at its first point, not its last: SURVEY.PTS.TXT becomes SURVEY.CRD.
        QCOMPARE(window->fileName, QStringLiteral("SURVEY.CRD"));
        QCOMPARE(window->windowTitle(), QStringLiteral("SURVEY.CRD (Coordinate File)"));
        QCOMPARE(f->dialogs().openStarts, QStringList{f->folder()});
        QCOMPARE(f->mainWindow().lastPath, f->folder());
        // The points exist only in the window so far, so it has to count as unsaved.
        QVERIFY(window->isModified());
        QVERIFY(shownMessages().isEmpty());
        // The window's own layout is the coordinate file's again.
        QCOMPARE(window->pointList.format.DataDelim, std::string(","));
        QCOMPARE(window->pointList.format.Order, std::string("PNEZD"));
        // OK stored the layout and the reading for the next import.
        QCOMPARE(storedSettings().value("DataDelim").toString(), QStringLiteral(" "));
        QCOMPARE(storedSettings().value("SkipLines").toInt(), 0);
    }

    void okImportsExactlyThePreviewsPoints_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"detect_header.csv", "detect_semicolon.txt", "detect_tab.txt", "detect_extra.csv",
                                 "detect_noid.txt", "detect_quoted.csv", "detect_fixed.txt", "detect_title.csv"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void okImportsExactlyThePreviewsPoints()
    {
        QFETCH(QString, file);
        f->dialogs().openAnswers = {{Fixtures + file}};
        QStringList previewed;
        // The preview is read while the dialog is still open and before OK is clicked. Column 0 is
        // left out; the other columns, joined by commas, must equal the lines the new window gets.
        f->answerModal<CoordinateFormatDialog>([&](CoordinateFormatDialog& d) {
            const PreviewPointsModel* model = d.pointModel();
            for (int row = 0; row < model->rowCount(); ++row) {
                QStringList fields;
                for (int column = 1; column < model->columnCount(); ++column)
                    fields.append(model->data(model->index(row, column)).toString());
                previewed.append(fields.join(QLatin1Char(',')));
            }
            d.okButton()->click();
            return d.result();
        });
        f->mainWindow().importCoordinateFileAction()->trigger();
        QCOMPARE(f->windowCount(), 1);
        // Without this check an empty preview and an empty window would compare as equal.
        QVERIFY(!previewed.isEmpty());
        QCOMPARE(CoordinateWindowFixture::linesOf(f->activeWindow()), previewed);
        QVERIFY(shownMessages().isEmpty());
    }

    void importThatFailsLeavesNoWindow_data()
    {
        QTest::addColumn<bool>("pickFile");
        QTest::addColumn<bool>("formatOk");
        QTest::addColumn<QStringList>("messages");
        // The third line of BAD.TXT has "x" where a number belongs. OK is clicked but refused, so
        // this row ends without an import just as the cancelled ones do.
        QTest::newRow("a bad third line") << true << true
                                          << QStringList{"Error at line 3\nnorthing: \"x\" is not a number"};
        QTest::newRow("format dialog cancelled") << true << false << QStringList{};
        QTest::newRow("open dialog cancelled") << false << false << QStringList{};
    }
    void importThatFailsLeavesNoWindow()
    {
        QFETCH(bool, pickFile);
        QFETCH(bool, formatOk);
        QFETCH(QStringList, messages);
        f->writeFile(QStringLiteral("BAD.TXT"), "A,1,2\r\nB,3,4\r\nC,x,5\r\n");
        // A window that is already open must survive the failed import with its text unchanged and
        // be the active one afterwards.
        f->coordinateWindow({"KEEP,1,1"});
        // A made-up path that no dialog would produce, so any change to lastPath shows up below.
        f->mainWindow().lastPath = QStringLiteral("/kept");
        f->dialogs().openAnswers = {pickFile ? QStringList{f->filePath("BAD.TXT")} : QStringList{}};
        bool shown = false;
        // Registered for the row without a picked file too. There the dialog must not appear, and
        // the flag tells whether it did.
        f->answerModal<CoordinateFormatDialog>([&](CoordinateFormatDialog& d) {
            shown = true;
            (formatOk ? d.okButton() : d.cancelButton())->click();
            return d.result();
        });
        f->mainWindow().importCoordinateFileAction()->trigger();
        QTest::qWait(0); // the menu follows the window's removal
        QCOMPARE(shown, pickFile);
        QCOMPARE(f->windowCount(), 1);
        QCOMPARE(CoordinateWindowFixture::linesOf(f->activeWindow()), QStringList{"KEEP,1,1"});
        QCOMPARE(shownMessages(), messages);
        QCOMPARE(f->mainWindow().lastPath, QStringLiteral("/kept"));
        // The layout is stored by a successful OK, so a failed or cancelled import must leave no
        // trace in the settings.
        QVERIFY(!storedSettings().contains("Order"));
    }

    void aBadLineKeepsTheDialogOpenAtThatLine()
    {
        f->dialogs().openAnswers = {{Fixtures + "import_bad_line.csv"}};
        QList<bool> closed;
        int selectedBehindTheBox = -1;
        QString reasonShown;
        f->answerModal<CoordinateFormatDialog>([&](CoordinateFormatDialog& d) {
            f->dialogs().onMessage = [&](const ScriptedDialogs::Shown&) {
                selectedBehindTheBox = d.fileView()->currentIndex().row();
            };
            // The first OK meets the bad line and leaves the dialog open. With the keep-going box
            // ticked, the second OK accepts the same file, which is why closed ends as false, then
            // true.
            d.okButton()->click();
            closed.append(d.result() == QDialog::Accepted);
            reasonShown = d.summaryLabel()->text();
            d.keepGoingBox()->click();
            d.okButton()->click();
            closed.append(d.result() == QDialog::Accepted);
            return d.result();
        });
        f->mainWindow().importCoordinateFileAction()->trigger();
        QCOMPARE(closed, (QList<bool>{false, true}));
        QCOMPARE(shownMessages(), QStringList{"Error at line 5\neasting: \"N/A\" is not a number"});
        QCOMPARE(selectedBehindTheBox, 4);
        // The quotes are escaped because the summary label's text is HTML; the message box has
        // them plain.
        QVERIFY2(reasonShown.contains(QStringLiteral("Line 5: easting: &quot;N/A&quot; is not a number")),
                 qPrintable(reasonShown));
        // The lines that can be read, and the list of the one that could not.
        QCOMPARE(CoordinateWindowFixture::linesOf(f->activeWindow()),
                 (QStringList{"1,5000,2000,100,IP", "2,5010,2005,101.5,EP", "4,5030,2015,,TREE"}));
        // The list of skipped lines is a child of the new window and still visible after the
        // import has returned, so it does not hold up the action.
        auto* skipped = f->activeWindow()->findChild<SkippedLinesDialog*>();
        QVERIFY(skipped);
        QVERIFY(skipped->isVisible());
        QCOMPARE(skipped->headingLabel()->text(),
                 QStringLiteral("1 line of import_bad_line.csv could not be read and was not imported:"));
        QCOMPARE(skipped->lineList()->toPlainText(), QStringLiteral("line 5: easting: \"N/A\" is not a number\n"));
        // Emptied first, so that the text found afterwards can only come from the copy button.
        QApplication::clipboard()->clear();
        skipped->copyButton()->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line 5: easting: \"N/A\" is not a number\n"));
        QVERIFY(storedSettings().value("KeepGoing").toBool());
    }

    void aFileNoLineOfWhichReadsImportsNothing()
    {
        f->writeFile(QStringLiteral("NOTES.TXT"), "rained all day\r\nno work\r\n");
        f->dialogs().openAnswers = {{f->filePath("NOTES.TXT")}};
        // Starts as true so that a dialog that never opened fails the check below instead of
        // passing it.
        bool closed = true;
        f->answerModal<CoordinateFormatDialog>([&](CoordinateFormatDialog& d) {
            // Skipping bad lines needs at least one good line. Here none of the two can be read,
            // so OK is refused even with the box ticked.
            d.keepGoingBox()->click();
            d.okButton()->click();
            closed = d.result() == QDialog::Accepted;
            return d.result();
        });
        f->mainWindow().importCoordinateFileAction()->trigger();
        QTest::qWait(0);
        QVERIFY(!closed);
        QCOMPARE(f->windowCount(), 0);
        QCOMPARE(shownMessages(),
                 QStringList{"No line of NOTES.TXT can be read with this layout: nothing was imported."});
    }

    void repeatedIdsOfAnImportPointAtTheFilesLines()
    {
        f->writeFile(QStringLiteral("DUPS.TXT"), "Id,N,E\r\nA,1,1\r\nB,2,2\r\nA,3,3\r\n");
        f->dialogs().openAnswers = {{f->filePath("DUPS.TXT")}};
        int selected = -1;
        f->onDuplicates = [&](DuplicatePointsDialog& list) {
            list.goToRow(1);
            selected = coordinateFormatDialog(&f->mainWindow()).fileView()->currentIndex().row();
        };
        f->answerModal<CoordinateFormatDialog>([&](CoordinateFormatDialog& d) {
            d.okButton()->click();
            return d.result();
        });
        f->mainWindow().importCoordinateFileAction()->trigger();
        QCOMPARE(f->duplicatesShown, QStringList{"Duplicate points!\nA: lines 2, 4"});
        QCOMPARE(selected, 3);
        // Repeated ids only warn: the points are imported.
        QCOMPARE(CoordinateWindowFixture::linesOf(f->activeWindow()), (QStringList{"A,1,1,,", "B,2,2,,", "A,3,3,,"}));
    }

    void importOfAnUnreadableFile()
    {
        // No such file was written, so the path picked leads nowhere. One message has to name it,
        // and no window may remain.
        f->dialogs().openAnswers = {{f->filePath("MISSING.TXT")}};
        f->mainWindow().importCoordinateFileAction()->trigger();
        QCOMPARE(f->windowCount(), 0);
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY2(shownMessages()[0].startsWith(QStringLiteral("Cannot read ")) &&
                     shownMessages()[0].contains("MISSING.TXT"),
                 qPrintable(shownMessages()[0]));
    }

    void exportWritesTheChosenLayout_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QByteArray>("expected");
        // The columns are 12, 16, 16, 12 and 20 characters wide. "STA1" gets 8 spaces after it,
        // while 5234.873445675 has 14 characters and gets 2 before it. Numbers are written with
        // nine decimals, so 0 becomes 0.000000000, and the missing elevation of IRS is 12 spaces.
        QTest::newRow("fixed width, no separators")
            << 4
            << (QStringLiteral("STA1") + QString(8, ' ') +
                QStringLiteral(" 12345.987654321 15432.123456789 0.000000000") + QStringLiteral("PK NAIL") +
                QString(13, ' ') + QStringLiteral("\r\nIRS") + QString(9, ' ') +
                QStringLiteral("  5234.873445675  6436.345634567") + QString(12, ' ') + QStringLiteral("PLS1234") +
                QString(13, ' ') + QStringLiteral("\r\n"))
                   .toLatin1();
        // Numbers keep the form they have in the window, so the elevation stays 0. The missing
        // elevation of IRS leaves two spaces in a row, which keeps the place of the empty field.
        QTest::newRow("space delimited") << 3
                                         << QByteArray("STA1 12345.987654321 15432.123456789 0 PK NAIL\r\n"
                                                       "IRS 5234.873445675 6436.345634567  PLS1234\r\n");
    }
    void exportWritesTheChosenLayout()
    {
        QFETCH(int, fileType);
        QFETCH(QByteArray, expected);
        // The blank line between the points is not exported: the file gets two lines, while the
        // window keeps its three.
        DocumentWindow* window = openFile(QStringLiteral("JOB.CRD"),
                                     "STA1,12345.987654321,15432.123456789,0,PK NAIL\r\n\r\n"
                                     "IRS,5234.873445675,6436.345634567,,PLS1234\r\n");
        answerFormat(fileType);
        f->dialogs().saveAnswers = {f->filePath("OUT.TXT")};
        f->mainWindow().exportCoordinateFileAction()->trigger();
        QCOMPARE(f->dialogs().saveRequests.size(), 1);
        QCOMPARE(f->dialogs().saveRequests[0].preset, f->filePath("JOB.TXT"));
        QCOMPARE(UiFixture::readFile(f->filePath("OUT.TXT")), expected);
        QVERIFY(shownMessages().isEmpty());
        auto* crd = qobject_cast<CoordinateWindow*>(window);
        // The layout chosen for the export must not stay behind in the window, which goes on
        // reading its lines with commas.
        QCOMPARE(crd->pointList.format.DataDelim, std::string(","));
        // The window itself is left as it was.
        QVERIFY(!window->isModified());
        QCOMPARE(CoordinateWindowFixture::linesOf(window).size(), 3);
    }

    void exportProposesANameBesideTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("one point") << "SITE.CRD" << "SITE.TXT";
        // The name is cut at the first point, so SITE is dropped along with CRD.
        QTest::newRow("two points") << "MY.SITE.CRD" << "MY.TXT";
        QTest::newRow("no point") << "SITE" << "TXT";
    }
    void exportProposesANameBesideTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, proposed);
        DocumentWindow* window = f->mainWindow().openDocumentWindow(f->filePath(name), DocumentKind::Coordinate);
        window->setText(QStringLiteral("A,1,1\n"));
        answerFormat(0);
        // An empty name stands for a cancelled save dialog. The proposal has been recorded by
        // then, and no file may be made.
        f->dialogs().saveAnswers = {QString()};
        f->mainWindow().exportCoordinateFileAction()->trigger();
        QCOMPARE(f->dialogs().saveRequests.size(), 1);
        QCOMPARE(f->dialogs().saveRequests[0].preset, f->filePath(proposed));
        QVERIFY(!QFileInfo::exists(f->filePath(proposed)));
    }

    void exportOfAnEmptyWindowWritesAnEmptyFile()
    {
        f->mainWindow().lastPath = f->folder();
        f->coordinateWindow({});
        answerFormat(4);
        f->dialogs().saveAnswers = {f->filePath("EMPTY.TXT")};
        f->mainWindow().exportCoordinateFileAction()->trigger();
        // A window that was never saved has no folder of its own, so the proposal uses lastPath
        // and the window's provisional name.
        QCOMPARE(f->dialogs().saveRequests[0].preset, f->filePath("NONAME1.TXT"));
        QCOMPARE(UiFixture::readFile(f->filePath("EMPTY.TXT")), QByteArray());
    }

    void exportStopsAtABadLine()
    {
        // The second line has an id and nothing else. The points are checked before the layout or
        // a file name is asked for, so no answers are prepared here.
        f->coordinateWindow({"A,1,1", "B"});
        f->mainWindow().exportCoordinateFileAction()->trigger();
        QCOMPARE(shownMessages(), QStringList{"Error at line 2\nno northing: the line has 1 field"});
        QVERIFY(f->dialogs().saveRequests.isEmpty());
    }

    void exportKeepsTheOldFileWhenWritingFails()
    {
        f->coordinateWindow({"A,1,1"});
        answerFormat(0);
        // The folder does not exist, so the file cannot be created, and the user gets one message
        // about it.
        f->dialogs().saveAnswers = {f->filePath("no/such/folder/OUT.TXT")};
        f->mainWindow().exportCoordinateFileAction()->trigger();
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY2(shownMessages()[0].startsWith(QStringLiteral("Cannot write ")), qPrintable(shownMessages()[0]));
    }

    void exportOnlyFromACoordinateWindow()
    {
        // The active window decides. With a field window in front the coordinate export does
        // nothing, and once a coordinate window is in front the two least-squares exports do
        // nothing.
        f->trigger(f->mainWindow().newFieldFileAction());
        f->mainWindow().exportCoordinateFileAction()->trigger();
        f->coordinateWindow({"A,1,1"});
        f->mainWindow().exportLsa2dAction()->trigger();
        f->mainWindow().exportLs3dAction()->trigger();
        // No dialog of any kind was shown (the cleanup checks the rest).
        QVERIFY(shownMessages().isEmpty());
        QVERIFY(f->dialogs().saveRequests.isEmpty());
    }

    void leastSquaresExports_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2-D") << "exportLsa2dAction" << "lsa_example.LSA" << "lsa_example.LSA";
        QTest::newRow("3-D") << "exportLs3dAction" << "lsa_example.LS3" << "lsa_example.LS3";
    }
    void leastSquaresExports()
    {
        QFETCH(QString, action);
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        QByteArray field = UiFixture::readFile(Fixtures + QStringLiteral("lsa_example.FLD"));
        // Makes sure that chop() below removes exactly this line. If the fixture file ended
        // differently, the typed line would no longer complete it.
        QVERIFY(field.endsWith("S,6,120.1530\r\n"));
        field.chop(static_cast<int>(qstrlen("S,6,120.1530\r\n")));
        DocumentWindow* window = openFile(QStringLiteral("lsa_example.FLD"), field);
        // Unsaved edits are exported too: the last line is typed.
        window->editor()->moveCaret(LineEditor::Move::End);
        f->type(window, QStringLiteral("S,6,120.1530"));
        f->dialogs().saveAnswers = {f->filePath("OUT")};
        // The rows hold the object names of the actions, so one test body serves both exports.
        f->mainWindow().findChild<QAction*>(action)->trigger();
        QCOMPARE(f->dialogs().saveRequests.size(), 1);
        QCOMPARE(f->dialogs().saveRequests[0].preset, f->filePath(proposed));
        // "OUT" typed is written with the layout's extension, as the proposed name has it.
        const QString extension = QFileInfo(proposed).suffix();
        QCOMPARE(f->dialogs().saveRequests[0].defaultSuffix, extension);
        // Compared byte for byte with the stored result, which can match only if the typed last
        // line was part of the export.
        QCOMPARE(UiFixture::readFile(f->filePath("OUT." + extension)), UiFixture::readFile(Fixtures + expected));
        QVERIFY(!QFileInfo::exists(f->filePath("OUT")));
        QCOMPARE(shownMessages(), QStringList{"Conversion Complete!"});
        QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Information);
    }

    void exportsCompleteANameWithoutExtension_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing"); // a file already there, or empty
        QTest::addColumn<QList<DialogAnswer>>("answers");
        QTest::addColumn<QString>("written"); // empty: nothing written
        // The two arrays belong together by index: entry 1 pairs exportLsa2dAction with LSA, so
        // "OUT" is completed to OUT.LSA. Three actions with four rows each make twelve rows.
        const char* const all[] = {"exportCoordinateFileAction", "exportLsa2dAction", "exportLs3dAction"};
        const char* const extensions[] = {"TXT", "LSA", "LS3"};
        for (int i = 0; i < 3; ++i) {
            const QString action = QLatin1String(all[i]);
            const QString completed = QStringLiteral("OUT.") + QLatin1String(extensions[i]);
            QTest::addRow("%s: no extension", all[i]) << action << "OUT" << "" << QList<DialogAnswer>{} << completed;
            QTest::addRow("%s: another extension is kept", all[i])
                << action << "OUT.OLD" << "" << QList<DialogAnswer>{} << "OUT.OLD";
            // The question is about the completed name and not the typed one: "OUT" is asked about
            // as OUT.TXT, OUT.LSA or OUT.LS3.
            QTest::addRow("%s: the completed name exists, replaced on Yes", all[i])
                << action << "OUT" << completed << QList<DialogAnswer>{DialogAnswer::Yes} << completed;
            QTest::addRow("%s: the completed name exists, kept on No", all[i])
                << action << "OUT" << completed << QList<DialogAnswer>{DialogAnswer::No} << "";
        }
    }
    void exportsCompleteANameWithoutExtension()
    {
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(QList<DialogAnswer>, answers);
        QFETCH(QString, written);
        // The coordinate export needs a coordinate window and asks for a layout first; the other
        // two start from a field window and have no format dialog.
        if (action == QLatin1String("exportCoordinateFileAction")) {
            openFile(QStringLiteral("JOB.CRD"), "A,1,2,3\r\n");
            answerFormat(0);
        } else {
            openFile(QStringLiteral("JOB.FLD"), "Tessal 1.05\r\nOC,1,,2,,,5\r\nS,6,120.1530\r\n");
        }
        if (!existing.isEmpty())
            f->writeFile(existing, "old\r\n");
        f->dialogs().saveAnswers = {f->filePath(typed)};
        f->dialogs().answers = answers;
        f->mainWindow().findChild<QAction*>(action)->trigger();
        // Built in the order the messages appear: the question about replacing, then the word of
        // completion. The coordinate export ends without a message, and after No there is none
        // either.
        QStringList expected;
        if (!existing.isEmpty())
            expected.append(existing + QStringLiteral(" already exists.\nDo you want to replace it?"));
        if (!written.isEmpty() && action != QLatin1String("exportCoordinateFileAction"))
            expected.append(QStringLiteral("Conversion Complete!"));
        QCOMPARE(shownMessages(), expected);
        // After No the old content must be untouched. In the other rows the file must hold
        // something, and not the old bytes, which shows that Yes really replaced them.
        if (written.isEmpty()) {
            QCOMPARE(UiFixture::readFile(f->filePath(existing)), QByteArray("old\r\n"));
        } else {
            const QByteArray bytes = UiFixture::readFile(f->filePath(written));
            QVERIFY(!bytes.isEmpty() && bytes != QByteArray("old\r\n"));
        }
        // True for the rows where "OUT" was completed or refused, and false where OUT.OLD was kept
        // and is itself the file written.
        if (typed != written)
            QVERIFY(!QFileInfo::exists(f->filePath(typed)));
        // The window's own file and one other: never one under the name as
        // typed beside the completed one.
        QCOMPARE(QDir(f->folder()).entryList(QDir::Files).size(), 2);
    }

    void leastSquaresExportFailures_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("saveAnswer"); // empty: cancelled
        QTest::addColumn<QString>("message");    // how the one message begins; empty: none
        QTest::addColumn<int>("saveDialogs");
        const QByteArray good = "Tessal 1.05\r\nOC,1,,2,,,5\r\nS,6,120.1530\r\n";
        QTest::newRow("the check fails first")
            << QByteArray("Tessal 1.05\r\nOC,1,,2,,,5\r\nQQ,what\r\n") << "OUT.LSA" << "Error at line 3" << 0;
        QTest::newRow("no data") << QByteArray() << "OUT.LSA" << "No data to send!" << 0;
        QTest::newRow("save dialog cancelled") << good << "" << "" << 1;
        QTest::newRow("the file cannot be made") << good << "no/such/folder/OUT.LSA" << "File Error" << 1;
    }
    void leastSquaresExportFailures()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, saveAnswer);
        QFETCH(QString, message);
        QFETCH(int, saveDialogs);
        openFile(QStringLiteral("SITE.FLD"), field);
        // Only the rows that get as far as the save dialog need an answer. A null name cancels it.
        if (saveDialogs > 0)
            f->dialogs().saveAnswers = {saveAnswer.isEmpty() ? QString() : f->filePath(saveAnswer)};
        f->mainWindow().exportLsa2dAction()->trigger();
        QCOMPARE(f->dialogs().saveRequests.size(), saveDialogs);
        // A failure is reported once, and cancelling is not reported at all.
        QCOMPARE(shownMessages().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(shownMessages()[0].startsWith(message), qPrintable(shownMessages()[0]));
        // A failed export must not leave a file under the chosen name.
        if (!saveAnswer.isEmpty())
            QVERIFY(!QFileInfo::exists(f->filePath(saveAnswer)));
    }
};

QTEST_MAIN(CoordinateConversionTest)
#include "CoordinateConversion_test.moc"
