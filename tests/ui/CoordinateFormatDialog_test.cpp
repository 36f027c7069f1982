// The coordinate format dialog: what it shows with and without stored
// values, the live samples of every choice, the order buttons, and the
// eleven stored values written only by OK and never fed back by loading.
#include "CoordinateWindowFixture.h"

#include "CoordinateFormatDialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString FixedFirst = QStringLiteral("STA1") + QString(8, ' ') + QStringLiteral(" 12345.987654321") +
                           QStringLiteral(" 15432.123456789") + QStringLiteral(" 0.000000000") +
                           QStringLiteral("PK NAIL") + QString(13, ' ');
const QString FixedSecond = QStringLiteral("IRS") + QString(9, ' ') + QStringLiteral("  5234.873445675") +
                            QStringLiteral("  6436.345634567") + QString(12, ' ') + QStringLiteral("PLS1234") +
                            QString(13, ' ');

} // namespace

class CrdFormatDlgTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CrdWindowFixture> f;

    TCrdFileFormatDlg& Dialog() { return CrdFileFormatDlg(&f->Form()); }

    // Types into a box and leaves it, as the user does.
    static void TypeAndLeave(QLineEdit* box, const QString& text)
    {
        box->clear();
        QTest::keyClicks(box, text);
        // What leaving the box reports.
        Q_EMIT box->editingFinished();
    }

private Q_SLOTS:
    void init() { f = std::make_unique<CrdWindowFixture>(); }
    void cleanup()
    {
        const QStringList unexpected = f->Dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void withoutStoredValuesShowsTheDefaults()
    {
        TCrdFileFormatDlg& d = Dialog();
        d.FormShow();
        QCOMPARE(d.windowTitle(), QStringLiteral("Coordinate Import/Export File Format"));
        QCOMPARE(d.FileType->ItemIndex(), 0);
        QCOMPARE(d.FileType->Item(0)->text(), QStringLiteral("Comma Delimited"));
        QCOMPARE(d.StringDelim->ItemIndex(), 0);
        QCOMPARE(d.StringDelim->Item(0)->text(), QStringLiteral("None"));
        QCOMPARE(d.NullElev->ItemIndex(), 0);
        QCOMPARE(d.NullElev->Item(0)->text(), QStringLiteral("Blank"));
        const QStringList boxes{d.PointIDWidth->text(), d.NWidth->text(), d.EWidth->text(), d.ElevWidth->text(),
                                d.DescWidth->text(), d.NEprec->text(), d.ElevPrec->text()};
        QCOMPARE(boxes, (QStringList{"12", "16", "16", "12", "20", "9", "9"}));
        QCOMPARE(d.OrderEdit1->text(), QStringLiteral("[PointID][N][E][EL][Desc]"));
        QCOMPARE(d.SampleFormat->text(), QStringLiteral("STA1,12345.987654321,15432.123456789,0,PK NAIL"));
        QCOMPARE(d.SampleFormatNullEl->text(), QStringLiteral("IRS,5234.873445675,6436.345634567,,PLS1234"));
    }

    void samplesFollowEveryChoice_data()
    {
        QTest::addColumn<QString>("group"); // the radio group clicked
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("space delimited") << "FileType" << 1 << "STA1 12345.987654321 15432.123456789 0 PK NAIL"
                                         << "IRS 5234.873445675 6436.345634567  PLS1234";
        QTest::newRow("fixed width") << "FileType" << 2 << FixedFirst << FixedSecond;
        QTest::newRow("comma again") << "FileType" << 0 << "STA1,12345.987654321,15432.123456789,0,PK NAIL"
                                     << "IRS,5234.873445675,6436.345634567,,PLS1234";
        QTest::newRow("double quotes") << "StringDelim" << 1 << "\"STA1\",12345.987654321,15432.123456789,0,\"PK NAIL\""
                                       << "\"IRS\",5234.873445675,6436.345634567,,\"PLS1234\"";
        QTest::newRow("single quotes") << "StringDelim" << 2 << "'STA1',12345.987654321,15432.123456789,0,'PK NAIL'"
                                       << "'IRS',5234.873445675,6436.345634567,,'PLS1234'";
        QTest::newRow("null as 0") << "NullElev" << 1 << "STA1,12345.987654321,15432.123456789,0,PK NAIL"
                                   << "IRS,5234.873445675,6436.345634567,0,PLS1234";
        QTest::newRow("null as NULL") << "NullElev" << 2 << "STA1,12345.987654321,15432.123456789,0,PK NAIL"
                                      << "IRS,5234.873445675,6436.345634567,NULL,PLS1234";
        QTest::newRow("Other with an empty text is blank") << "NullElev" << 3
                                                           << "STA1,12345.987654321,15432.123456789,0,PK NAIL"
                                                           << "IRS,5234.873445675,6436.345634567,,PLS1234";
    }
    void samplesFollowEveryChoice()
    {
        QFETCH(QString, group);
        QFETCH(int, item);
        QFETCH(QString, first);
        QFETCH(QString, second);
        TCrdFileFormatDlg& d = Dialog();
        d.FormShow();
        // Both samples change at once.
        d.findChild<TRadioGroup*>(group)->Item(item)->click();
        QCOMPARE(d.SampleFormat->text(), first);
        QCOMPARE(d.SampleFormatNullEl->text(), second);
    }

    void typedNumbersAndTexts()
    {
        TCrdFileFormatDlg& d = Dialog();
        d.FormShow();
        d.NullElev->Item(3)->click();
        TypeAndLeave(d.NullElevOther, QStringLiteral("-999"));
        QVERIFY(d.SampleFormatNullEl->text().endsWith(QStringLiteral(",-999,PLS1234")));
        QCOMPARE(d.format.NullElevStrg, std::string("-999"));

        // Precisions change on every keystroke.
        d.NEprec->selectAll();
        QTest::keyClicks(d.NEprec, QStringLiteral("4"));
        QCOMPARE(d.SampleFormat->text(), QStringLiteral("STA1,12345.9877,15432.1235,0,PK NAIL"));
        d.ElevPrec->selectAll();
        QTest::keyClicks(d.ElevPrec, QStringLiteral("0"));
        QCOMPARE(d.SampleFormat->text(), QStringLiteral("STA1,12345.9877,15432.1235,0,PK NAIL"));
        QCOMPARE(d.format.Zprec, 0);
        // Widths are taken when the box is left.
        d.FileType->Item(2)->click();
        d.PointIDWidth->selectAll();
        QTest::keyClicks(d.PointIDWidth, QStringLiteral("6"));
        QCOMPARE(d.format.Pwidth, 12);
        Q_EMIT d.PointIDWidth->editingFinished();
        QCOMPARE(d.format.Pwidth, 6);
        QVERIFY(d.SampleFormat->text().startsWith(QStringLiteral("STA1  ") + QStringLiteral("      12345.9877")));
        // Only digits go into the number boxes.
        QTest::keyClicks(d.NWidth, QStringLiteral("x-"));
        QCOMPARE(d.NWidth->text(), QStringLiteral("16"));
    }

    void orderButtons()
    {
        TCrdFileFormatDlg& d = Dialog();
        d.FormShow();
        for (int i = 0; i < 5; ++i)
            d.BitBtn1->click();
        QCOMPARE(d.OrderEdit1->text(), QString());
        QCOMPARE(d.SampleFormat->text(), QString());
        QCOMPARE(d.SampleFormatNullEl->text(), QString());
        d.BitBtn1->click(); // nothing left to remove
        QCOMPARE(d.format.Order, std::string());
        d.PointID->click();
        d.PointID->click();
        QCOMPARE(d.OrderEdit1->text(), QStringLiteral("[PointID][PointID]"));
        QCOMPARE(d.SampleFormat->text(), QStringLiteral("STA1,STA1"));
        d.BitBtn1->click();
        for (QPushButton* b : {d.Northing, d.Easting, d.Elevation, d.Description, d.Ignore})
            b->click();
        QCOMPARE(d.format.Order, std::string("PNEZDI"));
        QCOMPARE(d.OrderEdit1->text(), QStringLiteral("[PointID][N][E][EL][Desc][I]"));
        QCOMPARE(d.SampleFormat->text(), QStringLiteral("STA1,12345.987654321,15432.123456789,0,PK NAIL,"));
    }

    void okStoresTheElevenValues()
    {
        TCrdFileFormatDlg& d = Dialog();
        d.FormShow();
        d.FileType->Item(1)->click();
        d.StringDelim->Item(1)->click();
        d.NullElev->Item(3)->click();
        TypeAndLeave(d.NullElevOther, QStringLiteral("n/a"));
        TypeAndLeave(d.DescWidth, QStringLiteral("30"));
        d.BitBtn1->click();
        d.OKBtn->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));

        QSettings store = StoredSettings();
        const QStringList texts{store.value("Order").toString(), store.value("StringDelim").toString(),
                                store.value("DataDelim").toString(), store.value("NullElevStrg").toString()};
        QCOMPARE(texts, (QStringList{"PNEZ", "\"", " ", "n/a"}));
        QList<int> numbers;
        for (const char* name : {"Pwidth", "Nwidth", "Ewidth", "Zwidth", "Dwidth", "NEprec", "Zprec"})
            numbers.append(store.value(QLatin1String(name)).toInt());
        QCOMPARE(numbers, (QList<int>{12, 16, 16, 12, 30, 9, 9}));

        // A later run shows the stored choice, "Other" with its text.
        f->DropForm();
        TCrdFileFormatDlg& next = CrdFileFormatDlg(&f->Form());
        next.FormShow();
        QCOMPARE(next.FileType->ItemIndex(), 1);
        QCOMPARE(next.StringDelim->ItemIndex(), 1);
        QCOMPARE(next.NullElev->ItemIndex(), 3);
        QCOMPARE(next.NullElevOther->text(), QStringLiteral("n/a"));
        QCOMPARE(next.SampleFormatNullEl->text(), QStringLiteral("\"IRS\" 5234.873445675 6436.345634567 n/a"));
    }

    void loadingNeverFeedsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<int>("stringDelim");
        QTest::addColumn<int>("nullElev");
        QTest::addColumn<QString>("other");
        QTest::newRow("a text delimiter of another kind") << "StringDelim" << QVariant("|") << 0 << -1 << 0 << "";
        QTest::newRow("a separator of another kind") << "DataDelim" << QVariant(";") << -1 << 0 << 0 << "";
        QTest::newRow("a precision beyond the box") << "NEprec" << QVariant(12) << 0 << 0 << 0 << "";
        QTest::newRow("a width beyond the box") << "Pwidth" << QVariant(300) << 0 << 0 << 0 << "";
        QTest::newRow("the Other text") << "NullElevStrg" << QVariant("-999") << 0 << 0 << 3 << "-999";
        QTest::newRow("the null text 0") << "NullElevStrg" << QVariant("0") << 0 << 0 << 1 << "0";
        QTest::newRow("fixed width") << "DataDelim" << QVariant("") << 2 << 0 << 0 << "";
    }
    void loadingNeverFeedsBack()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, stored);
        QFETCH(int, fileType);
        QFETCH(int, stringDelim);
        QFETCH(int, nullElev);
        QFETCH(QString, other);
        StoredSettings().setValue(name, stored);
        // The defaults with the one stored value in place.
        CrdFileFormat expected;
        const std::string text = stored.toString().toStdString();
        if (name == QLatin1String("StringDelim"))
            expected.StringDelim = text;
        else if (name == QLatin1String("DataDelim"))
            expected.DataDelim = text;
        else if (name == QLatin1String("NullElevStrg"))
            expected.NullElevStrg = text;
        else if (name == QLatin1String("NEprec"))
            expected.NEprec = stored.toInt();
        else if (name == QLatin1String("Pwidth"))
            expected.Pwidth = stored.toInt();

        TCrdFileFormatDlg& d = Dialog();
        d.FormShow();
        QCOMPARE(d.format.StringDelim, expected.StringDelim);
        QCOMPARE(d.format.DataDelim, expected.DataDelim);
        QCOMPARE(d.format.NullElevStrg, expected.NullElevStrg);
        QCOMPARE(d.format.NEprec, expected.NEprec);
        QCOMPARE(d.format.Pwidth, expected.Pwidth);
        QCOMPARE(d.FileType->ItemIndex(), fileType);
        QCOMPARE(d.StringDelim->ItemIndex(), stringDelim);
        QCOMPARE(d.NullElev->ItemIndex(), nullElev);
        QCOMPARE(d.NullElevOther->text(), other);
        QCOMPARE(d.SampleFormat->text(), QString::fromLatin1(FormatPoint(d.samplePoint, expected).c_str()));
    }

    void storedTextsSurviveTheStore_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("null");
        QTest::newRow("comma, none, blank") << "," << "" << "";
        QTest::newRow("space, apostrophe, NULL") << " " << "'" << "NULL";
        QTest::newRow("fixed, double quote, a comma") << "" << "\"" << ",";
        QTest::newRow("texts with spaces and backslashes") << " ; " << "\"'" << "\\ n ";
    }
    void storedTextsSurviveTheStore()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, quote);
        QFETCH(QString, null);
        CrdFileFormat written;
        written.DataDelim = delimiter.toStdString();
        written.StringDelim = quote.toStdString();
        written.NullElevStrg = null.toStdString();
        written.Order = "IPNEZD";
        QVERIFY(WriteStoredLayout(written));
        CrdFileFormat read;
        read.DataDelim = "x";
        read.StringDelim = "x";
        read.NullElevStrg = "x";
        ReadStoredLayout(read);
        QCOMPARE(QString::fromStdString(read.DataDelim), delimiter);
        QCOMPARE(QString::fromStdString(read.StringDelim), quote);
        QCOMPARE(QString::fromStdString(read.NullElevStrg), null);
        QCOMPARE(read.Order, std::string("IPNEZD"));
    }

    void cancelStoresNothing()
    {
        StoredSettings().setValue("Order", "PNE");
        TCrdFileFormatDlg& d = Dialog();
        d.FormShow();
        QCOMPARE(d.format.Order, std::string("PNE"));
        d.FileType->Item(2)->click();
        d.Description->click();
        d.CancelBtn->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!StoredSettings().contains("DataDelim"));
        QCOMPARE(StoredSettings().value("Order").toString(), QStringLiteral("PNE"));
        // The next showing reloads what is stored; the rest keeps the edits.
        d.FormShow();
        QCOMPARE(d.format.Order, std::string("PNE"));
        QCOMPARE(d.format.DataDelim, std::string());
        QCOMPARE(d.FileType->ItemIndex(), 2);
    }
};

QTEST_MAIN(CrdFormatDlgTest)
#include "CoordinateFormatDialog_test.moc"
