// The document windows: saving and the close prompt, the 8-bit text kept
// byte for byte, the status panel, undo and printing.
#include "UiFixture.h"

#include "LatinText.h"
#include "QtUserMessages.h"
#include "records/SurveyRecords.h"

#include <QLabel>
#include <QPrinter>
#include <QTextBlock>

#include <sys/stat.h>

class DocumentWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

    TMDIChild* OpenSaved(const QString& name, const QByteArray& bytes)
    {
        f->WriteFile(name, bytes);
        f->Form().OpenFiles({f->FilePath(name)});
        return f->Active();
    }

private Q_SLOTS:
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup()
    {
        const QStringList unexpected = f->Dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void saveOfANewDocumentAsksForAName()
    {
        f->Form().LastPath = f->Folder();
        TMDIChild* child = f->Trigger(f->Form().NewFieldFile1);
        f->Type(child, QStringLiteral("OC,P1,,P2,,,5.0"));
        const QString chosen = f->FilePath("JOB");
        f->Dialogs().saveAnswers = {chosen};
        f->Form().LastPath = f->FilePath("sub");
        f->Form().Save1->trigger();

        QCOMPARE(f->Dialogs().saveRequests.size(), 1);
        QCOMPARE(f->Dialogs().saveRequests[0].preset, f->FilePath("sub/NONAME1.FLD"));
        QCOMPARE(f->Dialogs().saveRequests[0].filter, QStringLiteral("Field files (*.fld *.FLD)"));
        // No extension is added to the typed name.
        QCOMPARE(UiFixture::ReadFile(chosen), QByteArray("OC,P1,,P2,,,5.0\r\n"));
        QCOMPARE(child->FileName, chosen);
        QCOMPARE(child->windowTitle(), chosen + QStringLiteral("   (Field File)"));
        QVERIFY(!child->Modified());
        QCOMPARE(f->Form().LastPath, f->Folder());
    }

    void saveOfASavedDocumentWritesInPlace()
    {
        TMDIChild* child = OpenSaved(QStringLiteral("SITE.CRD"), "1,2,3\r\n");
        f->Form().LastPath = QStringLiteral("/elsewhere");
        child->RichEdit1->MoveCaret(TLineEditor::Move::End);
        f->Type(child, QStringLiteral("4,5,6"));
        QVERIFY(child->Modified());
        QVERIFY(!child->Save()); // the name did not change
        f->Form().Save1->trigger();
        QVERIFY(f->Dialogs().saveRequests.isEmpty());
        QCOMPARE(UiFixture::ReadFile(f->FilePath("SITE.CRD")), QByteArray("1,2,3\r\n4,5,6\r\n"));
        QVERIFY(!child->Modified());
        QCOMPARE(f->Form().LastPath, QStringLiteral("/elsewhere"));
    }

    void saveAsRenamesAndCancelKeepsAll()
    {
        TMDIChild* child = OpenSaved(QStringLiteral("A.PRJ"), "x\r\n");
        f->Dialogs().saveAnswers = {QString(), f->FilePath("B.PRJ")};
        f->Form().SaveAs1->trigger();
        QCOMPARE(child->FileName, f->FilePath("A.PRJ"));
        f->Form().SaveAs1->trigger();
        QCOMPARE(f->Dialogs().saveRequests[1].preset, f->FilePath("A.PRJ"));
        QCOMPARE(f->Dialogs().saveRequests[1].filter, QStringLiteral("Project files (*.prj *.PRJ)"));
        QCOMPARE(child->windowTitle(), f->FilePath("B.PRJ") + QStringLiteral("   (Project File)"));
        QCOMPARE(UiFixture::ReadFile(f->FilePath("B.PRJ")), QByteArray("x\r\n"));
        QCOMPARE(UiFixture::ReadFile(f->FilePath("A.PRJ")), QByteArray("x\r\n"));
    }

    void saveAllSavesEveryWindow()
    {
        TMDIChild* saved = OpenSaved(QStringLiteral("A.TXT"), "a\r\n");
        f->Type(saved, QStringLiteral("1"));
        TMDIChild* fresh = f->Trigger(f->Form().NewFieldFile1);
        f->Type(fresh, QStringLiteral("b"));
        f->Dialogs().saveAnswers = {f->FilePath("B.FLD")};
        f->Form().LastPath = QStringLiteral("/kept");
        f->Form().SaveAll1->trigger();
        QCOMPARE(UiFixture::ReadFile(f->FilePath("A.TXT")), QByteArray("1a\r\n"));
        QCOMPARE(UiFixture::ReadFile(f->FilePath("B.FLD")), QByteArray("b\r\n"));
        QCOMPARE(f->Form().LastPath, QStringLiteral("/kept"));
    }

    void querySave_data()
    {
        QTest::addColumn<bool>("saved");      // opened from disk (its name has a folder)
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");      // DialogAnswer
        QTest::addColumn<QString>("saveAs");  // the save dialog's answer; empty: cancelled
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<QByteArray>("onDisk"); // the file afterwards (saved name or chosen name)

        const int yes = int(DialogAnswer::Yes), no = int(DialogAnswer::No), cancel = int(DialogAnswer::Cancel);
        QTest::newRow("unchanged closes without a question") << true << false << -1 << "" << false << QByteArray("old\r\n");
        QTest::newRow("No drops the changes") << true << true << no << "" << false << QByteArray("old\r\n");
        QTest::newRow("Cancel keeps the window") << true << true << cancel << "" << true << QByteArray("old\r\n");
        QTest::newRow("Yes writes the file") << true << true << yes << "" << false << QByteArray("new old\r\n");
        QTest::newRow("Yes on a new document saves under the chosen name")
            << false << true << yes << "CHOSEN.FLD" << false << QByteArray("new \r\n");
        QTest::newRow("Yes on a new document, then Cancel, keeps it open")
            << false << true << yes << "" << true << QByteArray("<unreadable>");
    }
    void querySave()
    {
        QFETCH(bool, saved);
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, staysOpen);
        QFETCH(QByteArray, onDisk);

        TMDIChild* child = saved ? OpenSaved(QStringLiteral("OLD.FLD"), "old\r\n") : f->Trigger(f->Form().NewFieldFile1);
        if (edited)
            f->Type(child, QStringLiteral("new "));
        if (answer >= 0)
            f->Dialogs().answers = {DialogAnswer(answer)};
        if (!saved && answer == int(DialogAnswer::Yes))
            f->Dialogs().saveAnswers = {saveAs.isEmpty() ? QString() : f->FilePath(saveAs)};
        const QByteArray textBefore = child->RichEdit1->PlainText().toLatin1();

        f->Form().FileCloseItem->trigger();

        if (answer >= 0) {
            QCOMPARE(f->Dialogs().messages.size(), 1);
            QCOMPARE(f->Dialogs().messages[0].kind, MessageKind::Warning);
            QCOMPARE(f->Dialogs().messages[0].buttons, DialogButtons::YesNoCancel);
            QCOMPARE(f->Dialogs().messages[0].text,
                     QStringLiteral("Save changes to ") + (saved ? "OLD.FLD" : "NONAME1.FLD") + QLatin1Char('?'));
        } else {
            QVERIFY(f->Dialogs().messages.isEmpty());
        }
        QCOMPARE(f->WindowCount(), staysOpen ? 1 : 0);
        if (staysOpen) {
            QCOMPARE(f->Active(), child);
            QCOMPARE(child->RichEdit1->PlainText().toLatin1(), textBefore);
            QVERIFY(child->Modified());
        }
        const QString file = saved ? f->FilePath("OLD.FLD") : f->FilePath(saveAs.isEmpty() ? "NONAME1.FLD" : saveAs);
        QCOMPARE(UiFixture::ReadFile(file), onDisk);
    }

    void theWindowsOwnCloseBoxAsksToo()
    {
        TMDIChild* child = f->Trigger(f->Form().NewCoordinateFile1);
        f->Type(child, QStringLiteral("1,2,3"));
        f->Dialogs().answers = {DialogAnswer::Cancel, DialogAnswer::No};
        QVERIFY(!child->close());
        QCOMPARE(f->WindowCount(), 1);
        QVERIFY(child->close());
        QTRY_COMPARE(f->WindowCount(), 0);
        QCOMPARE(f->Dialogs().messages.size(), 2);
    }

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
        target = f->FilePath(target);
        QVERIFY(QDir(f->Folder()).mkdir(QStringLiteral("FOLDER.FLD")));
        QCOMPARE(::mkfifo(QFile::encodeName(f->FilePath("PIPE.FLD")).constData(), 0600), 0);
        TMDIChild* child = f->Trigger(f->Form().NewFieldFile1);
        f->Type(child, QStringLiteral("NTE,KEEP ME"));
        f->Dialogs().saveAnswers = {target};
        f->Form().Save1->trigger();
        QCOMPARE(f->Dialogs().messages.size(), 1);
        QCOMPARE(f->Dialogs().messages[0].kind, MessageKind::Error);
        QVERIFY2(f->Dialogs().messages[0].text.startsWith(QStringLiteral("Cannot save ") + target),
                 qPrintable(f->Dialogs().messages[0].text));
        QCOMPARE(child->FileName, QStringLiteral("NONAME1.FLD"));
        QVERIFY(child->Modified());

        // Closing after the failure asks again, and a failed save there keeps
        // the window open.
        f->Dialogs().answers = {DialogAnswer::Yes};
        f->Dialogs().saveAnswers = {target};
        f->Form().FileCloseItem->trigger();
        QCOMPARE(f->WindowCount(), 1);
        QCOMPARE(child->Lines(), TextLines{"NTE,KEEP ME"});
        QVERIFY(!QFileInfo(f->FilePath("PIPE.FLD")).isFile());
        QVERIFY(QFileInfo(f->FilePath("FOLDER.FLD")).isDir());
    }

    void bytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        QByteArray every;
        for (int b = 0; b < 256; ++b)
            if (b != '\n')
                every += char(b);
        QTest::newRow("every byte value, a lone CR and NBSP among them") << every + "\r\n" << every + "\r\n";
        QTest::newRow("line feeds become CR LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("no final line break") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone CR stays inside its line") << QByteArray("a\rb\r\n") << QByteArray("a\rb\r\n");
        QTest::newRow("a leading byte-order mark is no text") << QByteArray("\xEF\xBB\xBF" "1,2,3\r\n") << QByteArray("1,2,3\r\n");
        QTest::newRow("CR alone ends the lines of a file without LF") << QByteArray("a\rb\r\rc") << QByteArray("a\r\nb\r\n\r\nc\r\n");
        QTest::newRow("CR before CR LF") << QByteArray("a\r\r\n") << QByteArray("a\r\r\n");
        QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\r\n") << QByteArray("\r\n\r\nx\r\n");
        QTest::newRow("empty file") << QByteArray() << QByteArray();
    }
    void bytesRoundTrip()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        TMDIChild* child = OpenSaved(QStringLiteral("DATA.TXT"), file);
        QVERIFY(child);
        // The core sees the lines the file holds.
        QCOMPARE(child->Lines(), SplitLines(std::string(file.constData(), std::size_t(file.size()))));
        // Saving unedited text writes the same bytes (with CR LF line ends).
        child->SetModified(true);
        f->Form().Save1->trigger();
        QCOMPARE(UiFixture::ReadFile(f->FilePath("DATA.TXT")), saved);
        QVERIFY(f->Dialogs().messages.isEmpty());
    }

    void typedTextThatNoByteCanHold()
    {
        TMDIChild* child = OpenSaved(QStringLiteral("N.TXT"), "");
        // Pasted: the euro sign has no byte in an 8-bit file.
        child->RichEdit1->InsertText(QStringLiteral("a\u20ACb"));
        QTest::keyClick(child->RichEdit1, Qt::Key_Return, Qt::ShiftModifier); // breaks the line as Return does
        child->RichEdit1->InsertText(QStringLiteral("c\u00E9"));
        f->Form().Save1->trigger();
        QCOMPARE(UiFixture::ReadFile(f->FilePath("N.TXT")), QByteArray("a?b\r\nc\xE9\r\n"));
        QCOMPARE(f->Dialogs().messages.size(), 1);
        QCOMPARE(f->Dialogs().messages[0].kind, MessageKind::Warning);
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
        QTest::newRow("end of line 2") << QList<int>{Qt::Key_Down, Qt::Key_End} << "2:12";
        QTest::newRow("past the last line break") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "4:1";
    }
    void statusPanelShowsLineAndColumn()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, panel);
        TMDIChild* child = OpenSaved(QStringLiteral("S.TXT"), "first\r\nsecond line\r\nthird line here\r\n");
        for (int key : keys)
            QTest::keyClick(child->RichEdit1, Qt::Key(key));
        QCOMPARE(child->StatusPanel->text(), panel);
    }

    void statusPanelFollowsAClick()
    {
        TMDIChild* child = OpenSaved(QStringLiteral("S.TXT"), "first\r\nsecond line\r\n");
        f->Form().resize(1000, 800);
        const QRect spot = child->RichEdit1->PositionRect(TLineEditor::Position{1, 3});
        QTest::mouseClick(child->RichEdit1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(spot.left() + 1, spot.center().y()));
        QCOMPARE(child->StatusPanel->text(), QStringLiteral("2:4"));
    }

    void undoTakesBackTheLastEdit()
    {
        TMDIChild* child = OpenSaved(QStringLiteral("U.TXT"), "keep\r\n");
        child->RichEdit1->MoveCaret(TLineEditor::Move::End);
        f->Type(child, QStringLiteral("typed"));
        f->Form().Undo1->trigger();
        QCOMPARE(child->Lines(), TextLines{"keep"});
        // The loaded text itself is not an edit that undo could take back.
        f->Form().Undo1->trigger();
        QCOMPARE(child->Lines(), TextLines{"keep"});
    }

    void printWritesTheWholeTextUnderTheFileName()
    {
        TMDIChild* child = OpenSaved(QStringLiteral("P.FLD"), "Tessal 1.05\r\nNTE,FIRST\r\nNTE,SECOND\r\n");
        // A selection must not limit what is printed.
        child->RichEdit1->MoveCaret(TLineEditor::Move::Down, true);
        const QString pdf = f->FilePath("out.pdf");
        QString jobTitle;
        f->Dialogs().printer = [&](QPrinter& printer) {
            jobTitle = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPrintRange(QPrinter::Selection);
            return true;
        };
        f->Form().Print1->trigger();
        QCOMPARE(jobTitle, f->FilePath("P.FLD"));
        const QByteArray written = UiFixture::ReadFile(pdf);
        QVERIFY(written.startsWith("%PDF"));
        QVERIFY(f->Dialogs().messages.isEmpty());

        // Cancelled: nothing is printed.
        QFile::remove(pdf);
        f->Dialogs().printer = [](QPrinter&) { return false; };
        f->Form().Print1->trigger();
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
        SetUserMessages(&messages);
        f->Form().OpenFiles({QStringLiteral(TESSAL_SOURCE_DIR "/examples/") + name});
        TMDIChild* child = f->Active();
        QVERIFY(child);
        const TextLines lines = child->Lines();
        const bool passed = CheckDocument(name.toStdString(), lines);
        SetUserMessages(nullptr);
        QVERIFY2(passed, qPrintable(f->Dialogs().MessageTexts().join(QStringLiteral(" | "))));
        QVERIFY(f->Dialogs().messages.isEmpty());
        for (const QString& type : mustHold) {
            bool found = false;
            for (const std::string& line : lines)
                found = found || QString::fromStdString(line).section(QLatin1Char(','), 0, 0) == type ||
                        QString::fromStdString(line) == type;
            QVERIFY2(found, qPrintable(type));
        }
    }
};

QTEST_MAIN(DocumentWindowTest)
#include "DocumentWindow_test.moc"
