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

class CoordinateFormatDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CoordinateWindowFixture> f;

    CoordinateFormatDialog& Dialog() { return coordinateFormatDialog(&f->mainWindow()); }

    // Types into a box and leaves it, as the user does.
    static void typeAndLeave(QLineEdit* box, const QString& text)
    {
        box->clear();
        QTest::keyClicks(box, text);
        // What leaving the box reports.
        Q_EMIT box->editingFinished();
    }

private Q_SLOTS:
    void init() { f = std::make_unique<CoordinateWindowFixture>(); }
    void cleanup()
    {
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void withoutStoredValuesShowsTheDefaults()
    {
        CoordinateFormatDialog& d = Dialog();
        d.prepare();
        QCOMPARE(d.windowTitle(), QStringLiteral("Coordinate Import/Export File Format"));
        QCOMPARE(d.fileTypeGroup()->selectedIndex(), 0);
        QCOMPARE(d.fileTypeGroup()->itemButton(0)->text(), QStringLiteral("Comma Delimited"));
        QCOMPARE(d.textDelimiterGroup()->selectedIndex(), 0);
        QCOMPARE(d.textDelimiterGroup()->itemButton(0)->text(), QStringLiteral("None"));
        QCOMPARE(d.nullElevationGroup()->selectedIndex(), 0);
        QCOMPARE(d.nullElevationGroup()->itemButton(0)->text(), QStringLiteral("Blank"));
        const QStringList boxes{d.pointIdWidthEdit()->text(),      d.northingWidthEdit()->text(),
                                d.eastingWidthEdit()->text(),      d.elevationWidthEdit()->text(),
                                d.descriptionWidthEdit()->text(),  d.northEastPrecisionEdit()->text(),
                                d.elevationPrecisionEdit()->text()};
        QCOMPARE(boxes, (QStringList{"12", "16", "16", "12", "20", "9", "9"}));
        QCOMPARE(d.orderView()->text(), QStringLiteral("[PointID][N][E][EL][Desc]"));
        QCOMPARE(d.sampleView()->text(), QStringLiteral("STA1,12345.987654321,15432.123456789,0,PK NAIL"));
        QCOMPARE(d.sampleNullElevationView()->text(), QStringLiteral("IRS,5234.873445675,6436.345634567,,PLS1234"));
    }

    void samplesFollowEveryChoice_data()
    {
        QTest::addColumn<QString>("group"); // the radio group clicked
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("space delimited") << "fileTypeGroup" << 1 << "STA1 12345.987654321 15432.123456789 0 PK NAIL"
                                         << "IRS 5234.873445675 6436.345634567  PLS1234";
        QTest::newRow("fixed width") << "fileTypeGroup" << 2 << FixedFirst << FixedSecond;
        QTest::newRow("comma again") << "fileTypeGroup" << 0 << "STA1,12345.987654321,15432.123456789,0,PK NAIL"
                                     << "IRS,5234.873445675,6436.345634567,,PLS1234";
        QTest::newRow("double quotes") << "textDelimiterGroup" << 1
                                       << "\"STA1\",12345.987654321,15432.123456789,0,\"PK NAIL\""
                                       << "\"IRS\",5234.873445675,6436.345634567,,\"PLS1234\"";
        QTest::newRow("single quotes") << "textDelimiterGroup" << 2
                                       << "'STA1',12345.987654321,15432.123456789,0,'PK NAIL'"
                                       << "'IRS',5234.873445675,6436.345634567,,'PLS1234'";
        QTest::newRow("null as 0") << "nullElevationGroup" << 1 << "STA1,12345.987654321,15432.123456789,0,PK NAIL"
                                   << "IRS,5234.873445675,6436.345634567,0,PLS1234";
        QTest::newRow("null as NULL") << "nullElevationGroup" << 2 << "STA1,12345.987654321,15432.123456789,0,PK NAIL"
                                      << "IRS,5234.873445675,6436.345634567,NULL,PLS1234";
        QTest::newRow("Other with an empty text is blank") << "nullElevationGroup" << 3
                                                           << "STA1,12345.987654321,15432.123456789,0,PK NAIL"
                                                           << "IRS,5234.873445675,6436.345634567,,PLS1234";
    }
    void samplesFollowEveryChoice()
    {
        QFETCH(QString, group);
        QFETCH(int, item);
        QFETCH(QString, first);
        QFETCH(QString, second);
        CoordinateFormatDialog& d = Dialog();
        d.prepare();
        // Both samples change at once.
        d.findChild<RadioGroup*>(group)->itemButton(item)->click();
        QCOMPARE(d.sampleView()->text(), first);
        QCOMPARE(d.sampleNullElevationView()->text(), second);
    }

    void typedNumbersAndTexts()
    {
        CoordinateFormatDialog& d = Dialog();
        d.prepare();
        d.nullElevationGroup()->itemButton(3)->click();
        typeAndLeave(d.nullElevationOtherEdit(), QStringLiteral("-999"));
        QVERIFY(d.sampleNullElevationView()->text().endsWith(QStringLiteral(",-999,PLS1234")));
        QCOMPARE(d.format.NullElevStrg, std::string("-999"));

        // Precisions change on every keystroke.
        d.northEastPrecisionEdit()->selectAll();
        QTest::keyClicks(d.northEastPrecisionEdit(), QStringLiteral("4"));
        QCOMPARE(d.sampleView()->text(), QStringLiteral("STA1,12345.9877,15432.1235,0,PK NAIL"));
        d.elevationPrecisionEdit()->selectAll();
        QTest::keyClicks(d.elevationPrecisionEdit(), QStringLiteral("0"));
        QCOMPARE(d.sampleView()->text(), QStringLiteral("STA1,12345.9877,15432.1235,0,PK NAIL"));
        QCOMPARE(d.format.Zprec, 0);
        // Widths are taken when the box is left.
        d.fileTypeGroup()->itemButton(2)->click();
        d.pointIdWidthEdit()->selectAll();
        QTest::keyClicks(d.pointIdWidthEdit(), QStringLiteral("6"));
        QCOMPARE(d.format.Pwidth, 12);
        Q_EMIT d.pointIdWidthEdit()->editingFinished();
        QCOMPARE(d.format.Pwidth, 6);
        QVERIFY(d.sampleView()->text().startsWith(QStringLiteral("STA1  ") + QStringLiteral("      12345.9877")));
        // Only digits go into the number boxes.
        QTest::keyClicks(d.northingWidthEdit(), QStringLiteral("x-"));
        QCOMPARE(d.northingWidthEdit()->text(), QStringLiteral("16"));
    }

    void orderButtons()
    {
        CoordinateFormatDialog& d = Dialog();
        d.prepare();
        for (int i = 0; i < 5; ++i)
            d.backSpaceButton()->click();
        QCOMPARE(d.orderView()->text(), QString());
        QCOMPARE(d.sampleView()->text(), QString());
        QCOMPARE(d.sampleNullElevationView()->text(), QString());
        d.backSpaceButton()->click(); // nothing left to remove
        QCOMPARE(d.format.Order, std::string());
        d.pointIdButton()->click();
        d.pointIdButton()->click();
        QCOMPARE(d.orderView()->text(), QStringLiteral("[PointID][PointID]"));
        QCOMPARE(d.sampleView()->text(), QStringLiteral("STA1,STA1"));
        d.backSpaceButton()->click();
        for (QPushButton* b :
             {d.northingButton(), d.eastingButton(), d.elevationButton(), d.descriptionButton(), d.ignoreButton()})
            b->click();
        QCOMPARE(d.format.Order, std::string("PNEZDI"));
        QCOMPARE(d.orderView()->text(), QStringLiteral("[PointID][N][E][EL][Desc][I]"));
        QCOMPARE(d.sampleView()->text(), QStringLiteral("STA1,12345.987654321,15432.123456789,0,PK NAIL,"));
    }

    void okStoresTheElevenValues()
    {
        CoordinateFormatDialog& d = Dialog();
        d.prepare();
        d.fileTypeGroup()->itemButton(1)->click();
        d.textDelimiterGroup()->itemButton(1)->click();
        d.nullElevationGroup()->itemButton(3)->click();
        typeAndLeave(d.nullElevationOtherEdit(), QStringLiteral("n/a"));
        typeAndLeave(d.descriptionWidthEdit(), QStringLiteral("30"));
        d.backSpaceButton()->click();
        d.okButton()->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));

        QSettings store = storedSettings();
        const QStringList texts{store.value("Order").toString(), store.value("StringDelim").toString(),
                                store.value("DataDelim").toString(), store.value("NullElevStrg").toString()};
        QCOMPARE(texts, (QStringList{"PNEZ", "\"", " ", "n/a"}));
        QList<int> numbers;
        for (const char* name : {"Pwidth", "Nwidth", "Ewidth", "Zwidth", "Dwidth", "NEprec", "Zprec"})
            numbers.append(store.value(QLatin1String(name)).toInt());
        QCOMPARE(numbers, (QList<int>{12, 16, 16, 12, 30, 9, 9}));

        // A later run shows the stored choice, "Other" with its text.
        f->dropMainWindow();
        CoordinateFormatDialog& next = coordinateFormatDialog(&f->mainWindow());
        next.prepare();
        QCOMPARE(next.fileTypeGroup()->selectedIndex(), 1);
        QCOMPARE(next.textDelimiterGroup()->selectedIndex(), 1);
        QCOMPARE(next.nullElevationGroup()->selectedIndex(), 3);
        QCOMPARE(next.nullElevationOtherEdit()->text(), QStringLiteral("n/a"));
        QCOMPARE(next.sampleNullElevationView()->text(), QStringLiteral("\"IRS\" 5234.873445675 6436.345634567 n/a"));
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
        storedSettings().setValue(name, stored);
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

        CoordinateFormatDialog& d = Dialog();
        d.prepare();
        QCOMPARE(d.format.StringDelim, expected.StringDelim);
        QCOMPARE(d.format.DataDelim, expected.DataDelim);
        QCOMPARE(d.format.NullElevStrg, expected.NullElevStrg);
        QCOMPARE(d.format.NEprec, expected.NEprec);
        QCOMPARE(d.format.Pwidth, expected.Pwidth);
        QCOMPARE(d.fileTypeGroup()->selectedIndex(), fileType);
        QCOMPARE(d.textDelimiterGroup()->selectedIndex(), stringDelim);
        QCOMPARE(d.nullElevationGroup()->selectedIndex(), nullElev);
        QCOMPARE(d.nullElevationOtherEdit()->text(), other);
        QCOMPARE(d.sampleView()->text(), QString::fromLatin1(FormatPoint(d.samplePoint, expected).c_str()));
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
        QVERIFY(writeStoredLayout(written));
        CrdFileFormat read;
        read.DataDelim = "x";
        read.StringDelim = "x";
        read.NullElevStrg = "x";
        readStoredLayout(read);
        QCOMPARE(QString::fromStdString(read.DataDelim), delimiter);
        QCOMPARE(QString::fromStdString(read.StringDelim), quote);
        QCOMPARE(QString::fromStdString(read.NullElevStrg), null);
        QCOMPARE(read.Order, std::string("IPNEZD"));
    }

    void cancelStoresNothing()
    {
        storedSettings().setValue("Order", "PNE");
        CoordinateFormatDialog& d = Dialog();
        d.prepare();
        QCOMPARE(d.format.Order, std::string("PNE"));
        d.fileTypeGroup()->itemButton(2)->click();
        d.descriptionButton()->click();
        d.cancelButton()->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!storedSettings().contains("DataDelim"));
        QCOMPARE(storedSettings().value("Order").toString(), QStringLiteral("PNE"));
        // The next showing reloads what is stored; the rest keeps the edits.
        d.prepare();
        QCOMPARE(d.format.Order, std::string("PNE"));
        QCOMPARE(d.format.DataDelim, std::string());
        QCOMPARE(d.fileTypeGroup()->selectedIndex(), 2);
    }
};

QTEST_MAIN(CoordinateFormatDialogTest)
#include "CoordinateFormatDialog_test.moc"
