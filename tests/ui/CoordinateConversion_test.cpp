// The File menu's conversions: import of a foreign coordinate file into a
// new window, export of a coordinate window in a chosen layout, and the two
// least-squares exports of a field window.
#include "CoordinateWindowFixture.h"

#include "CoordinateFormatDialog.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QPushButton>

namespace {

const QString Fixtures = QStringLiteral(TESSAL_SOURCE_DIR "/tests/fixtures/");

} // namespace

class CrdConvertTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CrdWindowFixture> f;

    QStringList Messages() const { return f->Dialogs().MessageTexts(); }

    // Answers the format dialog: picks a file type, then OK (or Cancel).
    void AnswerFormat(int fileType, bool ok = true)
    {
        f->AnswerModal<TCrdFileFormatDlg>([fileType, ok](TCrdFileFormatDlg& d) {
            d.FileType->Item(fileType)->click();
            (ok ? d.OKBtn : d.CancelBtn)->click();
            return d.result();
        });
    }

    TMDIChild* OpenFile(const QString& name, const QByteArray& bytes)
    {
        f->WriteFile(name, bytes);
        f->Form().OpenFiles({f->FilePath(name)});
        return f->Active();
    }

private Q_SLOTS:
    void init() { f = std::make_unique<CrdWindowFixture>(); }
    void cleanup()
    {
        const QStringList unexpected = f->Dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void importOfASpaceDelimitedFile()
    {
        f->WriteFile(QStringLiteral("SURVEY.PTS.TXT"), "A 1 2 3 desc\r\nB  10   20\r\n");
        f->Form().LastPath = f->Folder();
        AnswerFormat(1);
        f->Dialogs().openAnswers = {{f->FilePath("SURVEY.PTS.TXT")}};
        f->Form().ImportCoordFile1->trigger();

        QCOMPARE(f->WindowCount(), 1);
        auto* window = qobject_cast<TCrdChildWin*>(f->Active());
        QVERIFY(window);
        QCOMPARE(CrdWindowFixture::LinesOf(window), (QStringList{"A,1,2,3,desc", "B,10,20,,"}));
        QCOMPARE(window->FileName, QStringLiteral("SURVEY.CRD"));
        QCOMPARE(window->windowTitle(), QStringLiteral("SURVEY.CRD   (Coordinate File)"));
        QCOMPARE(f->Dialogs().openStarts, QStringList{f->Folder()});
        QCOMPARE(f->Form().LastPath, f->Folder());
        QVERIFY(window->Modified());
        QVERIFY(Messages().isEmpty());
        // The window's own layout is the coordinate file's again.
        QCOMPARE(window->PointList.format.DataDelim, std::string(","));
        QCOMPARE(window->PointList.format.Order, std::string("PNEZD"));
    }

    void importThatFailsLeavesNoWindow_data()
    {
        QTest::addColumn<bool>("formatOk");
        QTest::addColumn<bool>("pickFile");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("a bad third line") << true << true << "BAD.TXT" << QStringList{"Error at line 3"};
        QTest::newRow("format dialog cancelled") << false << false << "" << QStringList{};
        QTest::newRow("open dialog cancelled") << true << false << "" << QStringList{};
    }
    void importThatFailsLeavesNoWindow()
    {
        QFETCH(bool, formatOk);
        QFETCH(bool, pickFile);
        QFETCH(QString, file);
        QFETCH(QStringList, messages);
        f->WriteFile(QStringLiteral("BAD.TXT"), "A,1,2\r\nB,3,4\r\nC,x,5\r\n");
        f->CrdWindow({"KEEP,1,1"});
        f->Form().LastPath = QStringLiteral("/kept");
        AnswerFormat(0, formatOk);
        if (formatOk)
            f->Dialogs().openAnswers = {pickFile ? QStringList{f->FilePath(file)} : QStringList{}};
        f->Form().ImportCoordFile1->trigger();
        QTest::qWait(0); // the menu follows the window's removal
        QCOMPARE(f->WindowCount(), 1);
        QCOMPARE(CrdWindowFixture::LinesOf(f->Active()), QStringList{"KEEP,1,1"});
        QCOMPARE(Messages(), messages);
        QCOMPARE(f->Form().LastPath, QStringLiteral("/kept"));
    }

    void importOfAnUnreadableFile()
    {
        AnswerFormat(0);
        f->Dialogs().openAnswers = {{f->FilePath("MISSING.TXT")}};
        f->Form().ImportCoordFile1->trigger();
        QCOMPARE(f->WindowCount(), 0);
        QCOMPARE(Messages().size(), 1);
        QVERIFY2(Messages()[0].startsWith(QStringLiteral("Cannot read ")) && Messages()[0].contains("MISSING.TXT"),
                 qPrintable(Messages()[0]));
    }

    void exportWritesTheChosenLayout_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fixed width, no separators")
            << 2
            << (QStringLiteral("STA1") + QString(8, ' ') + QStringLiteral(" 12345.987654321 15432.123456789 0.000000000") +
                QStringLiteral("PK NAIL") + QString(13, ' ') + QStringLiteral("\r\nIRS") + QString(9, ' ') +
                QStringLiteral("  5234.873445675  6436.345634567") + QString(12, ' ') + QStringLiteral("PLS1234") +
                QString(13, ' ') + QStringLiteral("\r\n"))
                   .toLatin1();
        QTest::newRow("space delimited") << 1
                                         << QByteArray("STA1 12345.987654321 15432.123456789 0 PK NAIL\r\n"
                                                       "IRS 5234.873445675 6436.345634567  PLS1234\r\n");
    }
    void exportWritesTheChosenLayout()
    {
        QFETCH(int, fileType);
        QFETCH(QByteArray, expected);
        TMDIChild* window = OpenFile(QStringLiteral("JOB.CRD"),
                                     "STA1,12345.987654321,15432.123456789,0,PK NAIL\r\n\r\n"
                                     "IRS,5234.873445675,6436.345634567,,PLS1234\r\n");
        AnswerFormat(fileType);
        f->Dialogs().saveAnswers = {f->FilePath("OUT.TXT")};
        f->Form().ExportCoordFile1->trigger();
        QCOMPARE(f->Dialogs().saveRequests.size(), 1);
        QCOMPARE(f->Dialogs().saveRequests[0].preset, f->FilePath("JOB.TXT"));
        QCOMPARE(UiFixture::ReadFile(f->FilePath("OUT.TXT")), expected);
        QVERIFY(Messages().isEmpty());
        auto* crd = qobject_cast<TCrdChildWin*>(window);
        QCOMPARE(crd->PointList.format.DataDelim, std::string(","));
        // The window itself is left as it was.
        QVERIFY(!window->Modified());
        QCOMPARE(CrdWindowFixture::LinesOf(window).size(), 3);
    }

    void exportProposesANameBesideTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("one point") << "SITE.CRD" << "SITE.TXT";
        QTest::newRow("two points") << "MY.SITE.CRD" << "MY.TXT";
        QTest::newRow("no point") << "SITE" << "TXT";
    }
    void exportProposesANameBesideTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, proposed);
        TMDIChild* window = f->Form().OpenDocumentWindow(f->FilePath(name), DocumentKind::Coordinate);
        window->SetText(QStringLiteral("A,1,1\n"));
        AnswerFormat(0);
        f->Dialogs().saveAnswers = {QString()};
        f->Form().ExportCoordFile1->trigger();
        QCOMPARE(f->Dialogs().saveRequests.size(), 1);
        QCOMPARE(f->Dialogs().saveRequests[0].preset, f->FilePath(proposed));
        QVERIFY(!QFileInfo::exists(f->FilePath(proposed)));
    }

    void exportOfAnEmptyWindowWritesAnEmptyFile()
    {
        f->Form().LastPath = f->Folder();
        f->CrdWindow({});
        AnswerFormat(2);
        f->Dialogs().saveAnswers = {f->FilePath("EMPTY.TXT")};
        f->Form().ExportCoordFile1->trigger();
        QCOMPARE(f->Dialogs().saveRequests[0].preset, f->FilePath("NONAME1.TXT"));
        QCOMPARE(UiFixture::ReadFile(f->FilePath("EMPTY.TXT")), QByteArray());
    }

    void exportStopsAtABadLine()
    {
        f->CrdWindow({"A,1,1", "B"});
        f->Form().ExportCoordFile1->trigger();
        QCOMPARE(Messages(), QStringList{"Error at line 2"});
        QVERIFY(f->Dialogs().saveRequests.isEmpty());
    }

    void exportKeepsTheOldFileWhenWritingFails()
    {
        f->CrdWindow({"A,1,1"});
        AnswerFormat(0);
        f->Dialogs().saveAnswers = {f->FilePath("no/such/folder/OUT.TXT")};
        f->Form().ExportCoordFile1->trigger();
        QCOMPARE(Messages().size(), 1);
        QVERIFY2(Messages()[0].startsWith(QStringLiteral("Cannot write ")), qPrintable(Messages()[0]));
    }

    void exportOnlyFromACoordinateWindow()
    {
        f->Trigger(f->Form().NewFieldFile1);
        f->Form().ExportCoordFile1->trigger();
        f->CrdWindow({"A,1,1"});
        f->Form().CMMLSA2D1->trigger();
        f->Form().CMMLS33D1->trigger();
        // No dialog of any kind was shown (the cleanup checks the rest).
        QVERIFY(Messages().isEmpty());
        QVERIFY(f->Dialogs().saveRequests.isEmpty());
    }

    void leastSquaresExports_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2-D") << "CMMLSA2D1" << "lsa_example.LSA" << "lsa_example.LSA";
        QTest::newRow("3-D") << "CMMLS33D1" << "lsa_example.LS3" << "lsa_example.LS3";
    }
    void leastSquaresExports()
    {
        QFETCH(QString, action);
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        QByteArray field = UiFixture::ReadFile(Fixtures + QStringLiteral("lsa_example.FLD"));
        QVERIFY(field.endsWith("S,6,120.1530\r\n"));
        field.chop(static_cast<int>(qstrlen("S,6,120.1530\r\n")));
        TMDIChild* window = OpenFile(QStringLiteral("lsa_example.FLD"), field);
        // Unsaved edits are exported too: the last line is typed.
        window->RichEdit1->MoveCaret(TLineEditor::Move::End);
        f->Type(window, QStringLiteral("S,6,120.1530"));
        f->Dialogs().saveAnswers = {f->FilePath("OUT")};
        f->Form().findChild<QAction*>(action)->trigger();
        QCOMPARE(f->Dialogs().saveRequests.size(), 1);
        QCOMPARE(f->Dialogs().saveRequests[0].preset, f->FilePath(proposed));
        QCOMPARE(UiFixture::ReadFile(f->FilePath("OUT")), UiFixture::ReadFile(Fixtures + expected));
        QCOMPARE(Messages(), QStringList{"Conversion Complete!"});
        QCOMPARE(f->Dialogs().messages[0].kind, MessageKind::Information);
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
        OpenFile(QStringLiteral("SITE.FLD"), field);
        if (saveDialogs > 0)
            f->Dialogs().saveAnswers = {saveAnswer.isEmpty() ? QString() : f->FilePath(saveAnswer)};
        f->Form().CMMLSA2D1->trigger();
        QCOMPARE(f->Dialogs().saveRequests.size(), saveDialogs);
        QCOMPARE(Messages().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(Messages()[0].startsWith(message), qPrintable(Messages()[0]));
        if (!saveAnswer.isEmpty())
            QVERIFY(!QFileInfo::exists(f->FilePath(saveAnswer)));
    }
};

QTEST_MAIN(CrdConvertTest)
#include "CoordinateConversion_test.moc"
