// The document windows: saving and the close prompt, the 8-bit text kept
// byte for byte, the status panel, undo and printing.
#include "UiFixture.h"

#include "LatinText.h"
#include "QtUserMessages.h"
#include "records/SurveyRecords.h"

#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>

#include <sys/stat.h>

// Drives document windows the way a user does, through the main window's actions and the editor's
// keys, then compares the files on disk, the dialogs asked for and the window's state. Dialogs are
// scripted: a test queues the answers first, triggers the action, which uses them up while it
// runs, and afterwards reads the recorded requests and messages. A function whose name ends in
// _data fills the table of rows for the test of the same name. The fixture is built anew before
// each test or row and destroyed after it, and a dialog nobody expected fails the test at that
// point.
Q_DECLARE_METATYPE(QList<DialogAnswer>)

class DocumentWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

    // Puts raw bytes on disk and opens them through the main window, so the loader meets exactly
    // the line ends and byte values given. The result is whichever window is active afterwards, so
    // callers rely on the newly opened one becoming active.
    DocumentWindow* openSaved(const QString& name, const QByteArray& bytes)
    {
        f->writeFile(name, bytes);
        f->mainWindow().openFiles({f->filePath(name)});
        return f->activeWindow();
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row. The tests count on the
    // fresh start: new documents are expected as NONAME1 each time, and the folder must hold no
    // files of an earlier row.
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup()
    {
        // Copied out first, because the list belongs to the fixture that the next line destroys.
        const QStringList unexpected = f->dialogs().unexpected;
        // QVERIFY2 returns from the function when it fails, so the fixture is destroyed ahead of
        // it and goes away in either case.
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    // Uses three different places to tell the sources apart: the folder current when the window is
    // made, the one current when Save is chosen, and the one the file ends up in.
    void saveOfANewDocumentAsksForAName()
    {
        f->mainWindow().lastPath = f->folder();
        DocumentWindow* child = f->trigger(f->mainWindow().newFieldFileAction());
        f->type(child, QStringLiteral("OC,P1,,P2,,,5.0"));
        const QString chosen = f->filePath("JOB");
        f->dialogs().saveAnswers = {chosen};
        // Changed after the window exists, so the suggested path shows that the folder is looked
        // up at the time of saving: "sub/NONAME1.FLD". The dialog is scripted, so the folder need
        // not exist.
        f->mainWindow().lastPath = f->filePath("sub");
        f->mainWindow().saveAction()->trigger();

        QCOMPARE(f->dialogs().saveRequests.size(), 1);
        QCOMPARE(f->dialogs().saveRequests[0].preset, f->filePath("sub/NONAME1.FLD"));
        QCOMPARE(f->dialogs().saveRequests[0].filter, QStringLiteral("Field files (*.fld *.FLD)"));
        QCOMPARE(f->dialogs().saveRequests[0].defaultSuffix, QStringLiteral("FLD"));
        // A name typed without an extension gets the kind's: Send would
        // refuse "JOB".
        QCOMPARE(UiFixture::readFile(chosen + QStringLiteral(".FLD")), QByteArray("OC,P1,,P2,,,5.0\r\n"));
        QVERIFY(!QFile::exists(chosen));
        QCOMPARE(child->fileName, chosen + QStringLiteral(".FLD"));
        QCOMPARE(child->windowTitle(), QStringLiteral("JOB.FLD (Field File)"));
        QVERIFY(!child->isModified());
        // The last folder follows the file that was really saved. It is no longer "sub", which was
        // only suggested.
        QCOMPARE(f->mainWindow().lastPath, f->folder());
    }

    void saveAsCompletesANameWithoutExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing"); // a file already there, or empty
        // Replies to the question about replacing a file. The list is empty in the rows where no
        // file is in the way.
        QTest::addColumn<QList<DialogAnswer>>("answers");
        QTest::addColumn<QString>("saved"); // empty: nothing saved
        QTest::newRow("no extension") << "JOB" << "" << QList<DialogAnswer>{} << "JOB.CRD";
        QTest::newRow("another extension is kept") << "JOB.OLD" << "" << QList<DialogAnswer>{} << "JOB.OLD";
        // A name ending in a dot counts as having an extension, an empty one, so "JOB." is not
        // turned into "JOB.CRD".
        QTest::newRow("a final dot is kept") << "JOB." << "" << QList<DialogAnswer>{} << "JOB.";
        QTest::newRow("the completed name exists: replaced on Yes")
            << "JOB" << "JOB.CRD" << QList<DialogAnswer>{DialogAnswer::Yes} << "JOB.CRD";
        // With an empty last column the test expects saveAs() to fail, the old file to keep its
        // bytes and the window to stay modified under its first name.
        QTest::newRow("the completed name exists: kept on No")
            << "JOB" << "JOB.CRD" << QList<DialogAnswer>{DialogAnswer::No} << "";
    }
    // Calls saveAs() directly, since its result tells a completed save from one given up at the
    // question. The dialog hands back the name as typed, and the window has to complete it and
    // look for a file of the completed name itself.
    void saveAsCompletesANameWithoutExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(QList<DialogAnswer>, answers);
        QFETCH(QString, saved);
        if (!existing.isEmpty())
            f->writeFile(existing, "old\r\n");
        DocumentWindow* child = f->trigger(f->mainWindow().newCoordinateFileAction());
        f->type(child, QStringLiteral("1,2,3"));
        f->dialogs().saveAnswers = {f->filePath(typed)};
        f->dialogs().answers = answers;
        QCOMPARE(child->saveAs(), !saved.isEmpty());
        // value(0) gives an empty request if no dialog was shown, so the comparison fails in an
        // orderly way where an index would run past the end.
        QCOMPARE(f->dialogs().saveRequests.value(0).defaultSuffix, QStringLiteral("CRD"));
        // The dialog only saw "JOB", so the question about "JOB.CRD" has to come from the window.
        // It names the file without its folder.
        if (!existing.isEmpty())
            QCOMPARE(f->dialogs().messageTexts(),
                     QStringList{existing + QStringLiteral(" already exists.\nDo you want to replace it?")});
        if (saved.isEmpty()) {
            QCOMPARE(UiFixture::readFile(f->filePath(existing)), QByteArray("old\r\n"));
            QCOMPARE(child->fileName, QStringLiteral("NONAME1.CRD"));
            QVERIFY(child->isModified());
        } else {
            QCOMPARE(UiFixture::readFile(f->filePath(saved)), QByteArray("1,2,3\r\n"));
            QCOMPARE(child->fileName, f->filePath(saved));
        }
        // Never a second file under the name as typed.
        QCOMPARE(QDir(f->folder()).entryList(QDir::Files).size(), 1);
    }

    void saveOfASavedDocumentWritesInPlace()
    {
        DocumentWindow* child = openSaved(QStringLiteral("SITE.CRD"), "1,2,3\r\n");
        // A marker that no save here would produce. If it is still there at the end, saving in
        // place left the last folder alone.
        f->mainWindow().lastPath = QStringLiteral("/elsewhere");
        child->editor()->moveCaret(LineEditor::Move::End);
        f->type(child, QStringLiteral("4,5,6"));
        QVERIFY(child->isModified());
        // The result says whether the document got a new name, not whether writing worked, so
        // false is right for a save in place.
        QVERIFY(!child->save()); // the name did not change
        f->mainWindow().saveAction()->trigger();
        QVERIFY(f->dialogs().saveRequests.isEmpty());
        QCOMPARE(UiFixture::readFile(f->filePath("SITE.CRD")), QByteArray("1,2,3\r\n4,5,6\r\n"));
        QVERIFY(!child->isModified());
        QCOMPARE(f->mainWindow().lastPath, QStringLiteral("/elsewhere"));
    }

    void saveAsRenamesAndCancelKeepsAll()
    {
        DocumentWindow* child = openSaved(QStringLiteral("A.PRJ"), "x\r\n");
        // Answers are used in order. The empty string is a cancelled dialog, which must leave the
        // name as it was; the second one renames.
        f->dialogs().saveAnswers = {QString(), f->filePath("B.PRJ")};
        f->mainWindow().saveAsAction()->trigger();
        QCOMPARE(child->fileName, f->filePath("A.PRJ"));
        f->mainWindow().saveAsAction()->trigger();
        // The cancelled dialog was recorded too, as request 0, so the second is at index 1. For a
        // file with a folder the suggestion is its own full path, not the last folder.
        QCOMPARE(f->dialogs().saveRequests[1].preset, f->filePath("A.PRJ"));
        QCOMPARE(f->dialogs().saveRequests[1].filter, QStringLiteral("Project files (*.prj *.PRJ)"));
        QCOMPARE(child->windowTitle(), QStringLiteral("B.PRJ (Project File)"));
        QCOMPARE(UiFixture::readFile(f->filePath("B.PRJ")), QByteArray("x\r\n"));
        // Saving under another name writes a second file and leaves the first in place.
        QCOMPARE(UiFixture::readFile(f->filePath("A.PRJ")), QByteArray("x\r\n"));
    }

    void saveAllSavesEveryWindow()
    {
        DocumentWindow* saved = openSaved(QStringLiteral("A.TXT"), "a\r\n");
        f->type(saved, QStringLiteral("1"));
        DocumentWindow* fresh = f->trigger(f->mainWindow().newFieldFileAction());
        f->type(fresh, QStringLiteral("b"));
        // One answer for two windows: the file opened from disk is written in place, and only the
        // new document needs a name.
        f->dialogs().saveAnswers = {f->filePath("B.FLD")};
        f->mainWindow().lastPath = QStringLiteral("/kept");
        f->mainWindow().saveAllAction()->trigger();
        QCOMPARE(UiFixture::readFile(f->filePath("A.TXT")), QByteArray("1a\r\n"));
        QCOMPARE(UiFixture::readFile(f->filePath("B.FLD")), QByteArray("b\r\n"));
        // Save All leaves the last folder alone even though a dialog chose B.FLD, unlike Save on a
        // single new document, which moves it to the chosen folder.
        QCOMPARE(f->mainWindow().lastPath, QStringLiteral("/kept"));
    }

    void querySave_data()
    {
        QTest::addColumn<bool>("saved");      // opened from disk (its name has a folder)
        QTest::addColumn<bool>("edited");
        // Held as an int so that -1 can mean that no question may appear.
        QTest::addColumn<int>("answer");      // DialogAnswer
        QTest::addColumn<QString>("saveAs");  // the save dialog's answer; empty: cancelled
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<QByteArray>("onDisk"); // the file afterwards (saved name or chosen name)

        const int yes = int(DialogAnswer::Yes), no = int(DialogAnswer::No), cancel = int(DialogAnswer::Cancel);
        QTest::newRow("unchanged closes without a question")
            << true << false << -1 << "" << false << QByteArray("old\r\n");
        QTest::newRow("No drops the changes") << true << true << no << "" << false << QByteArray("old\r\n");
        QTest::newRow("Cancel keeps the window") << true << true << cancel << "" << true << QByteArray("old\r\n");
        // Opening leaves the caret at the start of the text, so typing "new " in front of "old"
        // gives "new old".
        QTest::newRow("Yes writes the file") << true << true << yes << "" << false << QByteArray("new old\r\n");
        QTest::newRow("Yes on a new document saves under the chosen name")
            << false << true << yes << "CHOSEN.FLD" << false << QByteArray("new \r\n");
        // "<unreadable>" is what readFile gives here for a file that is not there: cancelling the
        // save dialog must not leave a NONAME1.FLD behind.
        QTest::newRow("Yes on a new document, then Cancel, keeps it open")
            << false << true << yes << "" << true << QByteArray("<unreadable>");
    }
    // Closes through the menu action. Both scripts, for the question and for the save dialog, are
    // filled only when the row expects them to be used.
    void querySave()
    {
        QFETCH(bool, saved);
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, staysOpen);
        QFETCH(QByteArray, onDisk);

        DocumentWindow* child =
            saved ? openSaved(QStringLiteral("OLD.FLD"), "old\r\n") : f->trigger(f->mainWindow().newFieldFileAction());
        if (edited)
            f->type(child, QStringLiteral("new "));
        if (answer >= 0)
            f->dialogs().answers = {DialogAnswer(answer)};
        if (!saved && answer == int(DialogAnswer::Yes))
            f->dialogs().saveAnswers = {saveAs.isEmpty() ? QString() : f->filePath(saveAs)};
        // Taken before closing, to show that a window which stays open has lost none of its text.
        const QByteArray textBefore = child->editor()->plainText().toLatin1();

        f->mainWindow().closeWindowAction()->trigger();

        if (answer >= 0) {
            QCOMPARE(f->dialogs().messages.size(), 1);
            QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Warning);
            QCOMPARE(f->dialogs().messages[0].buttons, DialogButtons::YesNoCancel);
            // The question shows the bare file name, also for a document whose full name has a
            // folder.
            QCOMPARE(f->dialogs().messages[0].text,
                     QStringLiteral("Save changes to ") + (saved ? "OLD.FLD" : "NONAME1.FLD") + QLatin1Char('?'));
        } else {
            QVERIFY(f->dialogs().messages.isEmpty());
        }
        QCOMPARE(f->windowCount(), staysOpen ? 1 : 0);
        // The child is looked at only when it should still be open; in the other rows the window
        // is closed and the pointer may no longer be valid.
        if (staysOpen) {
            QCOMPARE(f->activeWindow(), child);
            QCOMPARE(child->editor()->plainText().toLatin1(), textBefore);
            QVERIFY(child->isModified());
        }
        const QString file = saved ? f->filePath("OLD.FLD") : f->filePath(saveAs.isEmpty() ? "NONAME1.FLD" : saveAs);
        QCOMPARE(UiFixture::readFile(file), onDisk);
    }

    void theWindowsOwnCloseBoxAsksToo()
    {
        DocumentWindow* child = f->trigger(f->mainWindow().newCoordinateFileAction());
        f->type(child, QStringLiteral("1,2,3"));
        // The first close is cancelled and the second drops the changes, so close() has to report
        // false and then true.
        f->dialogs().answers = {DialogAnswer::Cancel, DialogAnswer::No};
        QVERIFY(!child->close());
        QCOMPARE(f->windowCount(), 1);
        QVERIFY(child->close());
        // Waits for the count, since a closed window may only disappear once the event loop has
        // run.
        QTRY_COMPARE(f->windowCount(), 0);
        QCOMPARE(f->dialogs().messages.size(), 2);
    }

    // Each target fails in its own way: there is no folder to write in, the name belongs to a
    // folder, or it belongs to something that is not a regular file.
    void aFailedSaveKeepsTheDocument_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder missing") << "missing/JOB.FLD";
        QTest::newRow("a folder of that name") << "FOLDER.FLD";
        QTest::newRow("a pipe of that name") << "PIPE.FLD";
    }
    void aFailedSaveKeepsTheDocument()
    {
        QFETCH(QString, target);
        target = f->filePath(target);
        QVERIFY(QDir(f->folder()).mkdir(QStringLiteral("FOLDER.FLD")));
        // Nobody reads from this pipe, so an ordinary blocking open for writing would hang the
        // test. The save has to refuse it before that.
        QCOMPARE(::mkfifo(QFile::encodeName(f->filePath("PIPE.FLD")).constData(), 0600), 0);
        DocumentWindow* child = f->trigger(f->mainWindow().newFieldFileAction());
        f->type(child, QStringLiteral("NTE,KEEP ME"));
        f->dialogs().saveAnswers = {target};
        f->mainWindow().saveAction()->trigger();
        QCOMPARE(f->dialogs().messages.size(), 1);
        QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Error);
        // Only the beginning is compared, because the rest of the text may differ with the cause.
        QVERIFY2(f->dialogs().messages[0].text.startsWith(QStringLiteral("Cannot save ") + target),
                 qPrintable(f->dialogs().messages[0].text));
        QCOMPARE(child->fileName, QStringLiteral("NONAME1.FLD"));
        QVERIFY(child->isModified());

        // Closing after the failure asks again, and a failed save there keeps
        // the window open.
        f->dialogs().answers = {DialogAnswer::Yes};
        // The document still has no name of its own after the failure, so answering Yes leads to
        // the save dialog again, which gets the same bad target.
        f->dialogs().saveAnswers = {target};
        f->mainWindow().closeWindowAction()->trigger();
        QCOMPARE(f->windowCount(), 1);
        QCOMPARE(child->fileLines(), TextLines{"NTE,KEEP ME"});
        // The failed saves must not have put a regular file in place of the pipe.
        QVERIFY(!QFileInfo(f->filePath("PIPE.FLD")).isFile());
        QVERIFY(QFileInfo(f->filePath("FOLDER.FLD")).isDir());
    }

    void bytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        // All byte values but the line feed, which would split the line: 255 bytes, then CR LF. As
        // the file holds a line feed, the CR among them is text and not a line end.
        QByteArray every;
        for (int b = 0; b < 256; ++b)
            if (b != '\n')
                every += char(b);
        QTest::newRow("every byte value, a lone CR and NBSP among them") << every + "\r\n" << every + "\r\n";
        QTest::newRow("line feeds become CR LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("no final line break") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone CR stays inside its line") << QByteArray("a\rb\r\n") << QByteArray("a\rb\r\n");
        QTest::newRow("a leading byte-order mark is no text") << QByteArray("\xEF\xBB\xBF" "1,2,3\r\n") << QByteArray("1,2,3\r\n");
        // Holds no line feed at all, so each CR ends a line: "a", "b", an empty line and "c".
        QTest::newRow("CR alone ends the lines of a file without LF") << QByteArray("a\rb\r\rc") << QByteArray("a\r\nb\r\n\r\nc\r\n");
        // Only the CR next to the line feed belongs to the line end; the one before it is kept as
        // text.
        QTest::newRow("CR before CR LF") << QByteArray("a\r\r\n") << QByteArray("a\r\r\n");
        QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\r\n") << QByteArray("\r\n\r\nx\r\n");
        QTest::newRow("empty file") << QByteArray() << QByteArray();
        // Read in blocks of about 2 MB made into lines on several threads,
        // each block's text in one share (of at most 8 MB, the rest in
        // more): lines of every kind on both sides of where the blocks meet,
        // and one longer than a block.
        QByteArray file;
        QByteArray saved;
        // Pairs of what ends a line in the file and what must stand there after saving. They
        // differ only where a bare line feed becomes CR LF.
        const QByteArray kinds[][2] = {{"P1,2,3\r\n", "P1,2,3\r\n"}, {"LF\n", "LF\r\n"},     {"\r\n", "\r\n"},
                                       {"a\rb\r\n", "a\rb\r\n"},     {"a\r\r\n", "a\r\r\n"}, {"\n", "\r\n"}};
        for (int n = 0; file.size() < (10 << 20); ++n) {
            const QByteArray(&kind)[2] = kinds[n % 6];
            const QByteArray line = n == 40000 ? QByteArray(100000, 'S') : n == 70000 ? QByteArray(3000000, 'L')
                                                                                      : QByteArray::number(n);
            file += line + kind[0];
            saved += line + kind[1];
        }
        file += "last";
        saved += "last\r\n";
        QTest::newRow("10 MB") << file << saved;
        // Without a line feed the file is one block, its lines ending at the
        // carriage returns: shares of 8 MB, and one line longer than that.
        file.clear();
        saved.clear();
        for (int n = 0; file.size() < (12 << 20); ++n) {
            // The 150,000 lines before this one take about 0.9 MB, and its 9 MB (9,437,184 bytes)
            // exceed a share of 8 MB. The loop then goes on to 12 MB, so short lines also follow
            // the long one.
            const QByteArray line = n == 150000 ? QByteArray(9 << 20, 'C') : QByteArray::number(n);
            file += line + '\r';
            saved += line + "\r\n";
        }
        QTest::newRow("12 MB of carriage-return lines") << file << saved;
    }
    // Checks the same bytes at three stages: the lines handed to the core, the lines the editor
    // shows and the file written back.
    void bytesRoundTrip()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        DocumentWindow* child = openSaved(QStringLiteral("DATA.TXT"), file);
        QVERIFY(child);
        // The core sees the lines the file holds.
        const TextLines lines = SplitLines(std::string(file.constData(), std::size_t(file.size())));
        QCOMPARE(child->fileLines(), lines);
        // The window shows them, a carriage return inside a line as its symbol.
        const std::vector<QString>& shown = child->editor()->editorLines();
        // The editor holds one more line than the file, the empty one after the last line break,
        // even when the file itself lacks that break.
        QCOMPARE(shown.size(), lines.size() + 1);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            QString line = QString::fromLatin1(lines[n].data(), qsizetype(lines[n].size()));
            line.replace(QLatin1Char('\r'), QChar(LoneCarriageReturn));
            // Compared by hand so that a failure names the line and prints at most 80 characters;
            // some lines are megabytes long.
            if (shown[n] != line)
                QFAIL(qPrintable(QStringLiteral("line %1 shows as \"%2\"").arg(n + 1).arg(shown[n].left(80))));
        }
        QVERIFY(shown.back().isEmpty());
        // Saving unedited text writes the same bytes (with CR LF line ends).
        child->setModified(true);
        f->mainWindow().saveAction()->trigger();
        QCOMPARE(UiFixture::readFile(f->filePath("DATA.TXT")), saved);
        // The symbol that stands for a carriage return must turn back into its byte without the
        // warning given for characters an 8-bit file cannot hold.
        QVERIFY(f->dialogs().messages.isEmpty());
    }

    // The longest line is far out of view, and the window scrolls to its
    // end all the same, as far as when the editor measures every line.
    void theScrollRangeReachesTheLongestLineOfTheFile()
    {
        QByteArray file;
        for (int n = 0; n < 2000; ++n)
            file += QByteArray::number(n) + "\r\n";
        file += QByteArray(3000, 'W') + "\r\nend";
        DocumentWindow* child = openSaved(QStringLiteral("WIDE.TXT"), file);
        LineEditor* editor = child->editor();
        const int opened = editor->horizontalScrollBar()->maximum();
        // Sets a copy of the same lines again to get the range that the editor works out for
        // itself, as the measure for the one found on opening.
        editor->setLines(std::vector<QString>(editor->editorLines()));
        QCOMPARE(opened, editor->horizontalScrollBar()->maximum());
        // Two equal ranges could both be too short. The line has 3000 letters, and asking for only
        // 2000 widths leaves room for the visible part, which the range does not include.
        QVERIFY(opened > 2000 * editor->fontMetrics().horizontalAdvance(QLatin1Char('M')));
    }

    // Lines read together share their memory; each is still its own.
    void editingALineLeavesTheOthers()
    {
        DocumentWindow* child = openSaved(QStringLiteral("E.TXT"), "ab\r\ncd\r\nef\r\n");
        LineEditor* editor = child->editor();
        // A copy made before the edits. Typing into the line must not change the text it holds.
        const QString before = editor->lineText(1);
        editor->setCaret({1, 2});
        // Lengthens the middle line from "cd" to "cdxyz". Written in place in the shared memory,
        // the new letters would run over "ef".
        QTest::keyClicks(editor, QStringLiteral("xyz"));
        editor->setCaret({0, 0});
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(before, QStringLiteral("cd"));
        QCOMPARE(editor->documentLines(), (std::vector<QString>{"b", "cdxyz", "ef"}));
        // The last of its share, edited where it stands.
        editor->selectAll();
        // Replaces the whole text with two lines; undo then has to bring back the three lines as
        // they were after the edits above.
        editor->insertText(QStringLiteral("1\n2"));
        editor->undo();
        QCOMPARE(editor->documentLines(), (std::vector<QString>{"b", "cdxyz", "ef"}));
        editor->setCaret({2, 2});
        QTest::keyClicks(editor, QStringLiteral("gh"));
        QCOMPARE(editor->documentLines(), (std::vector<QString>{"b", "cdxyz", "efgh"}));
        f->mainWindow().saveAction()->trigger();
        QCOMPARE(UiFixture::readFile(f->filePath("E.TXT")), QByteArray("b\r\ncdxyz\r\nefgh\r\n"));
    }

    void typedTextThatNoByteCanHold()
    {
        DocumentWindow* child = openSaved(QStringLiteral("N.TXT"), "");
        // Pasted: the euro sign has no byte in an 8-bit file.
        child->editor()->insertText(QStringLiteral("a\u20ACb"));
        QTest::keyClick(child->editor(), Qt::Key_Return, Qt::ShiftModifier); // breaks the line as Return does
        child->editor()->insertText(QStringLiteral("c\u00E9"));
        f->mainWindow().saveAction()->trigger();
        // The euro sign is saved as a question mark, while é has a place in Latin-1 and becomes
        // the single byte E9. The file is written in spite of the warning.
        QCOMPARE(UiFixture::readFile(f->filePath("N.TXT")), QByteArray("a?b\r\nc\xE9\r\n"));
        QCOMPARE(f->dialogs().messages.size(), 1);
        QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Warning);
    }

    void statusPanelShowsLineAndColumn_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("panel");
        QTest::newRow("start") << QList<int>{} << "1:1";
        QTest::newRow("line 3 before its tenth character")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                          Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}
            << "3:10";
        // "second line" has 11 characters, so the caret behind the last one is at column 12.
        QTest::newRow("end of line 2") << QList<int>{Qt::Key_Down, Qt::Key_End} << "2:12";
        // Three lines that each end in a break leave an empty fourth line where the caret can
        // stand.
        QTest::newRow("past the last line break") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "4:1";
    }
    void statusPanelShowsLineAndColumn()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, panel);
        DocumentWindow* child = openSaved(QStringLiteral("S.TXT"), "first\r\nsecond line\r\nthird line here\r\n");
        for (int key : keys)
            QTest::keyClick(child->editor(), Qt::Key(key));
        QCOMPARE(child->caretPositionLabel()->text(), panel);
    }

    void statusPanelFollowsAClick()
    {
        DocumentWindow* child = openSaved(QStringLiteral("S.TXT"), "first\r\nsecond line\r\n");
        // Done before the position is worked out, since a later change of size could move the text
        // away from the point clicked.
        f->mainWindow().resize(1000, 800);
        const QRect spot = child->editor()->positionRect(LineEditor::Position{1, 3});
        // One pixel right of the position's left edge is nearer to it than to the next character,
        // so the click lands on column 3. The point is in the viewport's coordinates, hence the
        // click goes there and not to the editor.
        QTest::mouseClick(child->editor()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(spot.left() + 1, spot.center().y()));
        QCOMPARE(child->caretPositionLabel()->text(), QStringLiteral("2:4"));
    }

    void undoTakesBackTheLastEdit()
    {
        DocumentWindow* child = openSaved(QStringLiteral("U.TXT"), "keep\r\n");
        child->editor()->moveCaret(LineEditor::Move::End);
        f->type(child, QStringLiteral("typed"));
        // A single undo takes back the whole word, and with it the extra line that it made.
        f->mainWindow().undoAction()->trigger();
        QCOMPARE(child->fileLines(), TextLines{"keep"});
        // The loaded text itself is not an edit that undo could take back.
        f->mainWindow().undoAction()->trigger();
        QCOMPARE(child->fileLines(), TextLines{"keep"});
    }

    void printWritesTheWholeTextUnderTheFileName()
    {
        DocumentWindow* child = openSaved(QStringLiteral("P.FLD"), "Tessal 1.05\r\nNTE,FIRST\r\nNTE,SECOND\r\n");
        // A selection must not limit what is printed.
        child->editor()->moveCaret(LineEditor::Move::Down, true);
        const QString pdf = f->filePath("out.pdf");
        QString jobTitle;
        // Plays the print dialog: it notes the title the job already has when the dialog opens,
        // and sends the output to a PDF file. It refers to local variables, which works because
        // the action calls it before trigger() returns.
        f->dialogs().printer = [&](QPrinter& printer) {
            jobTitle = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPrintRange(QPrinter::Selection);
            return true;
        };
        f->mainWindow().printAction()->trigger();
        QCOMPARE(jobTitle, f->filePath("P.FLD"));
        const QByteArray written = UiFixture::readFile(pdf);
        QVERIFY(written.startsWith("%PDF"));
        QVERIFY(f->dialogs().messages.isEmpty());

        // Cancelled: nothing is printed.
        QFile::remove(pdf);
        // Returning false is the user's Cancel.
        f->dialogs().printer = [](QPrinter&) { return false; };
        f->mainWindow().printAction()->trigger();
        QVERIFY(!QFileInfo::exists(pdf));
    }

    void examplesPassTheDocumentCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("mustHold"); // record types the tutorial relies on
        QTest::newRow("field file") << "SITE1.FLD" << QStringList{"OCC", "OC", "BS", "FS", "S", "xFS", "NTE"};
        QTest::newRow("coordinate file") << "SITE1.CRD" << QStringList{};
        QTest::newRow("project file") << "SITE1.PRJ" << QStringList{"FLDFILE=SITE1.FLD", "CRDFILE=SITE1.CRD"};
    }
    void examplesPassTheDocumentCheck()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, mustHold);
        QtUserMessages messages;
        // Sends the core's messages to the scripted dialogs, so that a complaint from
        // CheckDocument can be quoted when the test fails.
        SetUserMessages(&messages);
        f->mainWindow().openFiles({QStringLiteral(TESSAL_SOURCE_DIR "/examples/") + name});
        DocumentWindow* child = f->activeWindow();
        QVERIFY(child);
        const TextLines lines = child->fileLines();
        const bool passed = CheckDocument(name.toStdString(), lines);
        // Detached before the checks below, which return on failure, because messages is a local
        // object and the core would keep a pointer to it.
        SetUserMessages(nullptr);
        QVERIFY2(passed, qPrintable(f->dialogs().messageTexts().join(QStringLiteral(" | "))));
        QVERIFY(f->dialogs().messages.isEmpty());
        // An entry matches the whole first field of a line or the whole line. "OC" is therefore
        // found in "OC,P1,,P2" but not in a line starting with "OCC", and "FLDFILE=SITE1.FLD" must
        // stand as a line.
        for (const QString& type : mustHold) {
            bool found = false;
            for (const std::string& line : lines)
                found = found || QString::fromStdString(line).section(QLatin1Char(','), 0, 0) == type ||
                        QString::fromStdString(line) == type;
            QVERIFY2(found, qPrintable(type));
        }
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(DocumentWindowTest)
#include "DocumentWindow_test.moc"
