// The coordinate format dialog: the import preview of each kind of file
// (what the point table holds, which lines are marked, what the detector
// filled in, and that it agrees with `tessal import --detect`), the preview
// following every control, the export preview of the window's points, the
// order buttons, and the stored values: the eleven of old and the new ones
// beside them, written only by OK and never fed back by loading.
#include "CoordinateWindowFixture.h"

#include "CoordinateFormatDialog.h"
#include "coords/CrdCommands.h"
#include "records/TextFile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

namespace {

// Ends in a slash, so a test appends the bare file name. TESSAL_SOURCE_DIR has to expand to a
// string literal, since it is joined to the text after it at compile time.
const QString Fixtures = QStringLiteral(TESSAL_SOURCE_DIR "/tests/fixtures/");

// The elevation here is a real 0 and the description holds a space; together with the null line
// below, this tells a zero elevation from a missing one in every preview.
const char* const SampleLine = "STA1,12345.987654321,15432.123456789,0,PK NAIL";
// The empty fourth field is a null elevation. Both coordinates have nine decimals, which the
// default precision of 9 prints back unchanged.
const char* const SampleNullLine = "IRS,5234.873445675,6436.345634567,,PLS1234";

// Built from the default widths 12, 16, 16, 12 and 20: texts are padded on the right, numbers on
// the left. "STA1" takes 8 spaces to reach 12, and the 15 characters of the northing take one to
// reach 16. The zero elevation is written with all nine decimals here, unlike the plain 0 of a
// delimited line.
const QString FixedFirst = QStringLiteral("STA1") + QString(8, ' ') + QStringLiteral(" 12345.987654321") +
                           QStringLiteral(" 15432.123456789") + QStringLiteral(" 0.000000000") +
                           QStringLiteral("PK NAIL") + QString(13, ' ');
// The same widths with a null elevation: its whole field of 12 is left as spaces, so the
// description still starts at column 57.
const QString FixedSecond = QStringLiteral("IRS") + QString(9, ' ') + QStringLiteral("  5234.873445675") +
                            QStringLiteral("  6436.345634567") + QString(12, ' ') + QStringLiteral("PLS1234") +
                            QString(13, ' ');

// Each byte becomes one character, with no UTF-8 decoding. The size is passed along, so the text
// does not end at an embedded zero byte.
QString latin(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

// Qt Test runs all the tests on one object of this class, so whatever must start afresh is
// rebuilt: the fixture in init(), the sample points in exportDialog() and the file's lines in
// importDialog(). Those two helpers bring the dialog to the state in which the user would see it;
// a test then works the real controls and reads the result through exportLines(), tableRows() and
// fileMarks(), which turn the preview models into plain texts to compare.
class CoordinateFormatDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CoordinateWindowFixture> f;
    // A member and not a local of exportDialog(), because the dialog is handed its address and
    // goes on previewing these points after the helper has returned.
    CCrdEngine samples;
    TextLines fileLines;

    CoordinateFormatDialog& Dialog() { return coordinateFormatDialog(&f->mainWindow()); }

    // The export form on the two sample points.
    CoordinateFormatDialog& exportDialog()
    {
        // The points of the test before are still in samples, and the previews are compared with
        // exactly two lines, so the list has to be replaced and not added to.
        RebuildPointList(samples, TextLines{SampleLine, SampleNullLine});
        CoordinateFormatDialog& d = Dialog();
        // The points go in before prepare(), which loads the stored values and fills the form. A
        // test that plants a stored value therefore has to do so before it calls this helper.
        d.setExportPoints(&samples, QStringLiteral("JOB.CRD"));
        d.prepare();
        return d;
    }

    // The import form on a file, as File > Import shows it.
    CoordinateFormatDialog& importDialog(const QString& path)
    {
        // The lines of an earlier test or data row may still be here.
        fileLines.clear();
        std::string error;
        // Only a warning, since QVERIFY returns without a value and cannot be used in a function
        // that returns a reference. The caller's own comparisons are left to fail, with the path
        // and the reason in the log.
        if (!ReadTextLines(path.toStdString(), fileLines, error))
            qWarning("cannot read %s: %s", qPrintable(path), error.c_str());
        CoordinateFormatDialog& d = Dialog();
        d.setImportFile(path, fileLines);
        d.prepare();
        return d;
    }

    // Reads through data() in the display role, so the texts are what the view shows: a tab, for
    // instance, comes out as an arrow padded to its tab stop and not as the tab character.
    static QStringList exportLines(const CoordinateFormatDialog& d)
    {
        QStringList lines;
        for (int row = 0; row < d.exportModel()->rowCount(); ++row)
            lines.append(d.exportModel()->data(d.exportModel()->index(row, 0)).toString());
        return lines;
    }

    // The point table: "line: id|N|E|Z|D", or "line: !reason" for a line
    // that cannot be read (and is shown in red).
    static QStringList tableRows(const CoordinateFormatDialog& d)
    {
        const PreviewPointsModel* model = d.pointModel();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            auto cell = [&](int column) { return model->data(model->index(row, column)).toString(); };
            // Taken from column 1, which holds the id of a point or the reason of a bad line;
            // column 0 is only the line number.
            const bool red = model->data(model->index(row, 1), Qt::BackgroundRole).isValid();
            // The colour has to agree with isBad(). A mismatch adds a row that no expected list
            // holds, so the comparison fails and still prints the other rows.
            if (model->isBad(row) != red)
                rows.append(QStringLiteral("marked wrongly"));
            if (model->isBad(row))
                rows.append(cell(0) + QStringLiteral(": !") + cell(1));
            else
                rows.append(cell(0) + QStringLiteral(": ") + cell(1) + '|' + cell(2) + '|' + cell(3) + '|' +
                            cell(4) + '|' + cell(5));
        }
        return rows;
    }

    // The file view, a letter a line: H header (grey), P point, B cannot be
    // read (red, its reason as the tooltip), - empty.
    static QString fileMarks(const CoordinateFormatDialog& d)
    {
        // The letter comes from the model's kind, and a question mark replaces it when the colours
        // or the tooltip do not fit that kind. One string comparison thus checks both the
        // classification and the look of each header, point and bad line.
        const FileLinesModel* model = d.fileModel();
        QString marks;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // Grey means a text colour without a background. A line with both counts as red, so a
            // header with a background is not taken for a proper one.
            const bool grey = model->data(index, Qt::ForegroundRole).isValid() &&
                              !model->data(index, Qt::BackgroundRole).isValid();
            const bool red = model->data(index, Qt::BackgroundRole).isValid();
            switch (model->kind(row)) {
            case PreviewLineKind::Header: marks += grey ? 'H' : '?'; break;
            case PreviewLineKind::Point: marks += grey || red ? '?' : 'P'; break;
            case PreviewLineKind::Bad:
                // The tooltip has to be the very reason the model reports, not merely present.
                marks += red && model->data(index, Qt::ToolTipRole).toString() == model->reason(row) ? 'B' : '?';
                break;
            case PreviewLineKind::Empty: marks += '-'; break;
            }
        }
        return marks;
    }

    // Replaces the box's text by key presses: with everything selected, the first key overwrites
    // the old value. setText() would not do, as it emits no textEdited and passes by the
    // validator, and both matter to tests of what typing does.
    static void typeInto(QLineEdit* box, const QString& text)
    {
        box->selectAll();
        QTest::keyClicks(box, text);
    }

private Q_SLOTS:
    // Qt Test calls this before each test and before each data row, so no row sees the stored
    // values or the dialog of another.
    void init() { f = std::make_unique<CoordinateWindowFixture>(); }
    void cleanup()
    {
        // Copied out first, because the list belongs to the fixture destroyed on the next line.
        // The check comes last: a failing QVERIFY2 returns at once and would otherwise leave the
        // fixture standing.
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    // Nothing is stored beforehand, so what shows is the built-in layout. Other tests count on
    // these values: FixedFirst and FixedSecond on the widths, and the loops of five Back Space
    // clicks on the five letters of the order.
    void withoutStoredValuesShowsTheDefaults()
    {
        CoordinateFormatDialog& d = exportDialog();
        QCOMPARE(d.mode(), CoordinateFormatDialog::Mode::Export);
        QCOMPARE(d.fileTypeGroup()->selectedIndex(), 0);
        QCOMPARE(d.fileTypeGroup()->itemButton(0)->text(), QStringLiteral("Comma"));
        QCOMPARE(d.textDelimiterGroup()->selectedIndex(), 0);
        QCOMPARE(d.textDelimiterGroup()->itemButton(0)->text(), QStringLiteral("None"));
        QCOMPARE(d.nullElevationGroup()->selectedIndex(), 0);
        QCOMPARE(d.nullElevationGroup()->itemButton(0)->text(), QStringLiteral("Blank"));
        const QStringList boxes{d.pointIdWidthEdit()->text(),      d.northingWidthEdit()->text(),
                                d.eastingWidthEdit()->text(),      d.elevationWidthEdit()->text(),
                                d.descriptionWidthEdit()->text(),  d.northEastPrecisionEdit()->text(),
                                d.elevationPrecisionEdit()->text()};
        // Five widths in the order P, N, E, Z, D, then the two precisions.
        QCOMPARE(boxes, (QStringList{"12", "16", "16", "12", "20", "9", "9"}));
        QCOMPARE(d.orderView()->text(), QStringLiteral("[PointID][N][E][EL][Desc]"));
        QVERIFY(!d.keepZerosBox()->isChecked());
        QCOMPARE(d.lineEndGroup()->selectedIndex(), 0);
        // With nine decimals and trailing zeros dropped, the sample lines come back as they were
        // read, and the elevation stays 0 and not 0.000000000.
        QCOMPARE(exportLines(d), (QStringList{SampleLine, SampleNullLine}));
        QCOMPARE(d.exportGroup()->title(), QStringLiteral("What will be written from JOB.CRD: 2 lines"));
        // The import's controls belong to the import.
        QVERIFY(!d.skipLinesBox()->isVisibleTo(&d));
        // isVisibleTo() tells whether the control would show if the dialog did. isVisible() would
        // be false for every control here while the dialog itself is not on the screen.
        QVERIFY(!d.detectButton()->isVisibleTo(&d));
        QVERIFY(d.keepZerosBox()->isVisibleTo(&d));
    }

    // Each row is a single click away from the defaults, with both sample lines as they should
    // then read. The item is the button's index in its group; for the file type that is 0 comma, 1
    // semicolon, 2 tab, 3 space, 4 fixed width.
    void exportPreviewFollowsEveryChoice_data()
    {
        QTest::addColumn<QString>("group"); // the radio group clicked, or a check box
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The null elevation leaves an empty field between two delimiters, which shows as two
        // spaces in a row.
        QTest::newRow("space") << "fileTypeGroup" << 3 << "STA1 12345.987654321 15432.123456789 0 PK NAIL"
                               << "IRS 5234.873445675 6436.345634567  PLS1234";
        QTest::newRow("semicolon") << "fileTypeGroup" << 1 << "STA1;12345.987654321;15432.123456789;0;PK NAIL"
                                   << "IRS;5234.873445675;6436.345634567;;PLS1234";
        // Stops are every 8 columns. "STA1" ends at 4, so its arrow takes 3 spaces to reach 8; the
        // northing ends at 23 and its arrow alone reaches 24. In the second line the null
        // elevation starts at stop 40 and its arrow runs to 48, which puts both descriptions in
        // the same column.
        QTest::newRow("tab, shown as arrows to the tab stops")
            << "fileTypeGroup" << 2 << QString::fromUtf8("STA1→   12345.987654321→15432.123456789→0→      PK NAIL")
            << QString::fromUtf8("IRS→    5234.873445675→ 6436.345634567→ →       PLS1234");
        QTest::newRow("fixed width") << "fileTypeGroup" << 4 << FixedFirst << FixedSecond;
        // Clicking the button already chosen has to leave the preview as it was.
        QTest::newRow("comma again") << "fileTypeGroup" << 0 << SampleLine << SampleNullLine;
        // Only the id and the description are quoted; the numbers and the empty elevation are not.
        QTest::newRow("double quotes") << "textDelimiterGroup" << 1
                                       << "\"STA1\",12345.987654321,15432.123456789,0,\"PK NAIL\""
                                       << "\"IRS\",5234.873445675,6436.345634567,,\"PLS1234\"";
        QTest::newRow("single quotes") << "textDelimiterGroup" << 2
                                       << "'STA1',12345.987654321,15432.123456789,0,'PK NAIL'"
                                       << "'IRS',5234.873445675,6436.345634567,,'PLS1234'";
        // The null text replaces only a missing elevation, so the first line, with its real 0,
        // stays the same in all the null rows.
        QTest::newRow("null as 0") << "nullElevationGroup" << 1 << SampleLine
                                   << "IRS,5234.873445675,6436.345634567,0,PLS1234";
        QTest::newRow("null as NULL") << "nullElevationGroup" << 2 << SampleLine
                                      << "IRS,5234.873445675,6436.345634567,NULL,PLS1234";
        QTest::newRow("Other with an empty text is blank") << "nullElevationGroup" << 3 << SampleLine
                                                           << SampleNullLine;
    }
    // The group is looked up by its object name. A group renamed in the dialog gives a null
    // pointer here, not a failed comparison.
    void exportPreviewFollowsEveryChoice()
    {
        QFETCH(QString, group);
        QFETCH(int, item);
        QFETCH(QString, first);
        QFETCH(QString, second);
        CoordinateFormatDialog& d = exportDialog();
        // Both lines change at once.
        d.findChild<RadioGroup*>(group)->itemButton(item)->click();
        QCOMPARE(exportLines(d), (QStringList{first, second}));
    }

    void exportOptions()
    {
        CoordinateFormatDialog& d = exportDialog();
        typeInto(d.northEastPrecisionEdit(), QStringLiteral("3"));
        typeInto(d.elevationPrecisionEdit(), QStringLiteral("2"));
        // Rounded, not cut: 12345.987654321 becomes 12345.988 at three decimals, while
        // 15432.123456789 becomes 15432.123. The zero elevation drops its two decimals.
        QCOMPARE(exportLines(d)[0], QStringLiteral("STA1,12345.988,15432.123,0,PK NAIL"));
        d.keepZerosBox()->click();
        // Keeping zeros shows only in the elevation, which now fills its precision of 2; the
        // coordinates had no trailing zeros to lose.
        QCOMPARE(exportLines(d)[0], QStringLiteral("STA1,12345.988,15432.123,0.00,PK NAIL"));
        QVERIFY(d.format.KeepZeros);
        d.lineEndGroup()->itemButton(1)->click();
        // The line end cannot be seen in the preview, so it is checked in the format itself.
        QCOMPARE(d.format.LineEnd, std::string("\n"));
        d.lineEndGroup()->itemButton(0)->click();
        QCOMPARE(d.format.LineEnd, std::string("\r\n"));
        // Another delimiter: typing the character chooses it.
        QTest::keyClicks(d.otherDelimiterEdit(), QStringLiteral("|"));
        // Index 5 is Other.
        QCOMPARE(d.fileTypeGroup()->selectedIndex(), 5);
        // 6436.345634567 rounds up to 6436.346. Keeping zeros does not touch the null elevation,
        // which stays an empty field.
        QCOMPARE(exportLines(d)[1], QStringLiteral("IRS|5234.873|6436.346||PLS1234"));
        // Other without its character can be neither read nor written.
        d.otherDelimiterEdit()->selectAll();
        // Emptying the box leaves Other chosen without a character. The form then explains the
        // problem and locks OK until another file type is picked.
        QTest::keyClick(d.otherDelimiterEdit(), Qt::Key_Backspace);
        QVERIFY(!d.okButton()->isEnabled());
        QVERIFY(d.problemLabel()->isVisibleTo(&d));
        d.fileTypeGroup()->itemButton(0)->click();
        QVERIFY(d.okButton()->isEnabled());
        // A quote that is also the field delimiter reads back as neither.
        d.textDelimiterGroup()->itemButton(1)->click();
        // The box was emptied above, so the quote becomes the whole delimiter, and typing it
        // chooses Other once more.
        QTest::keyClicks(d.otherDelimiterEdit(), QStringLiteral("\""));
        QCOMPARE(d.problem(), QStringLiteral("The text delimiter cannot also be the field delimiter."));
        QVERIFY(!d.okButton()->isEnabled());
    }

    void anExportOfManyPointsShowsTheFirstTwenty()
    {
        TextLines lines;
        // Three fields only: the elevation is null and the description empty. The export still
        // writes all five fields of the order, hence the two commas at the end of "P1,1,2,,".
        for (int i = 1; i <= 25; ++i)
            lines.push_back("P" + std::to_string(i) + ",1,2");
        CCrdEngine points;
        RebuildPointList(points, lines);
        CoordinateFormatDialog& d = Dialog();
        d.setExportPoints(&points, QStringLiteral("BIG.CRD"));
        d.prepare();
        const QStringList shown = exportLines(d);
        QCOMPARE(shown.size(), 20);
        QCOMPARE(shown.first(), QStringLiteral("P1,1,2,,"));
        QCOMPARE(shown.last(), QStringLiteral("P20,1,2,,"));
        // The title gives the full count of 25, so the cut at 20 is not mistaken for the whole
        // export.
        QCOMPARE(d.exportGroup()->title(), QStringLiteral("What will be written from BIG.CRD: the first 20 of 25 lines"));
    }

    void typedNumbersAndTexts()
    {
        CoordinateFormatDialog& d = exportDialog();
        // The box is still empty, so there is nothing to select and replace first.
        QTest::keyClicks(d.nullElevationOtherEdit(), QStringLiteral("-999"));
        // Typing the text chooses Other.
        QCOMPARE(d.nullElevationGroup()->selectedIndex(), 3);
        QCOMPARE(exportLines(d)[1], QStringLiteral("IRS,5234.873445675,6436.345634567,-999,PLS1234"));
        QCOMPARE(d.format.NullElevStrg, std::string("-999"));

        typeInto(d.northEastPrecisionEdit(), QStringLiteral("4"));
        // At four decimals .987654321 rounds to .9877 and .123456789 to .1235.
        QCOMPARE(exportLines(d)[0], QStringLiteral("STA1,12345.9877,15432.1235,0,PK NAIL"));
        typeInto(d.elevationPrecisionEdit(), QStringLiteral("0"));
        // Zero is a valid precision and must not be taken for an empty or missing one.
        QCOMPARE(d.format.Zprec, 0);
        // Widths count at every keystroke too.
        d.fileTypeGroup()->itemButton(4)->click();
        // The width boxes can be typed into only while fixed width is chosen; going back to comma
        // disables them again.
        QVERIFY(d.fixedWidthGroup()->isEnabled());
        typeInto(d.pointIdWidthEdit(), QStringLiteral("6"));
        QCOMPARE(d.format.Pwidth, 6);
        // "STA1" is padded to the new width of 6, and the 10 characters of 12345.9877 get 6 spaces
        // to fill their 16.
        QVERIFY(exportLines(d)[0].startsWith(QStringLiteral("STA1  ") + QStringLiteral("      12345.9877")));
        // Only digits go into the number boxes.
        QTest::keyClicks(d.northingWidthEdit(), QStringLiteral("x-"));
        // Nothing is selected before these keys, so a letter or sign let through would show up
        // beside the 16.
        QCOMPARE(d.northingWidthEdit()->text(), QStringLiteral("16"));
        d.fileTypeGroup()->itemButton(0)->click();
        QVERIFY(!d.fixedWidthGroup()->isEnabled());
    }

    void orderButtons()
    {
        CoordinateFormatDialog& d = exportDialog();
        // One click for each letter of the default order PNEZD.
        for (int i = 0; i < 5; ++i)
            d.backSpaceButton()->click();
        QCOMPARE(d.orderView()->text(), QString());
        // An empty order still gives one line for each point, with nothing on it.
        QCOMPARE(exportLines(d), (QStringList{"", ""}));
        d.backSpaceButton()->click(); // nothing left to remove
        QCOMPARE(d.format.Order, std::string());
        d.pointIdButton()->click();
        d.pointIdButton()->click();
        QCOMPARE(d.orderView()->text(), QStringLiteral("[PointID][PointID]"));
        // A letter may stand in the order twice, and its field is then written twice.
        QCOMPARE(exportLines(d)[0], QStringLiteral("STA1,STA1"));
        // Takes off only the second P. The six clicks that follow build PNEZDIX on the one that is
        // left.
        d.backSpaceButton()->click();
        for (QPushButton* b : {d.northingButton(), d.eastingButton(), d.elevationButton(), d.descriptionButton(),
                               d.ignoreButton(), d.skipFieldButton()})
            b->click();
        QCOMPARE(d.format.Order, std::string("PNEZDIX"));
        QCOMPARE(d.orderView()->text(), QStringLiteral("[PointID][N][E][EL][Desc][I][X]"));
        QCOMPARE(exportLines(d)[0], QStringLiteral("STA1,12345.987654321,15432.123456789,0,PK NAIL,,"));
        // X has no field to pass over in fixed width.
        d.fileTypeGroup()->itemButton(4)->click();
        QVERIFY(!d.okButton()->isEnabled());
        QVERIFY(d.problem().startsWith(QStringLiteral("X passes over a field of a delimited line")));
        // Removes the X and keeps the I, which fixed width accepts.
        d.backSpaceButton()->click();
        QVERIFY(d.okButton()->isEnabled());
    }

    // Changes one control after another, presses OK and reads the store by its key names instead
    // of through readStoredLayout(), so a renamed key or a changed form of a value fails here even
    // if writing and reading still agree with each other.
    void okStoresTheElevenValuesAndTheNewOnesBeside()
    {
        CoordinateFormatDialog& d = exportDialog();
        // Widths are for fixed width only.
        d.fileTypeGroup()->itemButton(4)->click();
        // Typed while fixed width is chosen, as the box is disabled otherwise. The 30 has to
        // outlive the change to space and be stored with it.
        typeInto(d.descriptionWidthEdit(), QStringLiteral("30"));
        d.fileTypeGroup()->itemButton(3)->click();
        d.textDelimiterGroup()->itemButton(1)->click();
        d.optionalQuotesBox()->click();
        QTest::keyClicks(d.nullElevationOtherEdit(), QStringLiteral("n/a"));
        // Drops the D, so PNEZ is stored and the lines below have no description.
        d.backSpaceButton()->click();
        d.keepZerosBox()->click();
        d.lineEndGroup()->itemButton(1)->click();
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
        QCOMPARE(store.value("OptionalQuotes").toBool(), true);
        QCOMPARE(store.value("KeepZeros").toBool(), true);
        // Stored as a name and not as the control character itself.
        QCOMPARE(store.value("LineEnd").toString(), QStringLiteral("LF"));
        // No numbering reads back as an empty text, not as 0, which is a valid first number.
        QCOMPARE(store.value("NumberFrom").toString(), QString());
        // An export has no reading to store.
        QVERIFY(!store.contains("SkipLines"));

        // A later run shows the stored choices, "Other" with its text.
        f->dropMainWindow();
        // From here on only next is used: d refers to the dialog of the window that was just
        // dropped. Whatever next shows has to come from the store.
        CoordinateFormatDialog& next = coordinateFormatDialog(&f->mainWindow());
        next.setExportPoints(&samples);
        next.prepare();
        QCOMPARE(next.fileTypeGroup()->selectedIndex(), 3);
        QCOMPARE(next.textDelimiterGroup()->selectedIndex(), 1);
        QVERIFY(next.optionalQuotesBox()->isChecked());
        QCOMPARE(next.nullElevationGroup()->selectedIndex(), 3);
        QCOMPARE(next.nullElevationOtherEdit()->text(), QStringLiteral("n/a"));
        QVERIFY(next.keepZerosBox()->isChecked());
        QCOMPARE(next.lineEndGroup()->selectedIndex(), 1);
        // The id is quoted, the null text n/a is not, and the line ends there because the stored
        // order is PNEZ.
        QCOMPARE(exportLines(next)[1], QStringLiteral("\"IRS\" 5234.873445675 6436.345634567 n/a"));
    }

    // The rows pick values that are easily lost in a settings store: empty texts, a lone space, a
    // comma, a tab, and a first number of 0 beside none at all.
    void storedValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("null");
        QTest::addColumn<bool>("optionalQuotes");
        QTest::addColumn<qlonglong>("numberFrom"); // -1: none
        QTest::addColumn<bool>("keepZeros");
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("comma, none, blank") << "," << "" << "" << false << -1LL << false << "\r\n";
        QTest::newRow("space, apostrophe, NULL, numbered from 0") << " " << "'" << "NULL" << true << 0LL << true
                                                                  << "\n";
        QTest::newRow("fixed, double quote, a comma") << "" << "\"" << "," << false << 1001LL << false << "\n";
        // 999999999999999 does not fit in 32 bits, so a first number narrowed on its way through
        // the store would come back changed.
        QTest::newRow("tab and a large first number") << "\t" << "" << "" << false << 999999999999999LL << true
                                                      << "\r\n";
        // Spaces at both ends and a backslash before a space: a store that trims its values or
        // takes the backslash for an escape would alter them.
        QTest::newRow("texts with spaces and backslashes") << " ; " << "\"'" << "\\ n " << true << -1LL << false
                                                           << "\r\n";
    }
    // Writes a layout and reads it back without any dialog, so a failure points to the stored form
    // and not to the controls.
    void storedValuesRoundTrip()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, quote);
        QFETCH(QString, null);
        QFETCH(bool, optionalQuotes);
        QFETCH(qlonglong, numberFrom);
        QFETCH(bool, keepZeros);
        QFETCH(QString, lineEnd);
        CrdFileFormat written;
        written.DataDelim = delimiter.toStdString();
        written.StringDelim = quote.toStdString();
        written.NullElevStrg = null.toStdString();
        written.Order = "IPNEZD";
        written.OptionalQuotes = optionalQuotes;
        // Left without a value for -1, so that none and 0 are tested as different cases.
        if (numberFrom >= 0)
            written.NumberFrom = static_cast<std::uint64_t>(numberFrom);
        written.KeepZeros = keepZeros;
        written.LineEnd = lineEnd.toStdString();
        QVERIFY(writeStoredLayout(written));
        CrdFileFormat read;
        // Starts from values that differ from the written ones in every row, so a key that is not
        // read back leaves its "x", its 7 or its flipped flag to be seen. With no numbering
        // stored, the 7 has to be cleared, not kept.
        read.DataDelim = "x";
        read.StringDelim = "x";
        read.NullElevStrg = "x";
        read.OptionalQuotes = !optionalQuotes;
        read.NumberFrom = 7;
        read.KeepZeros = !keepZeros;
        read.LineEnd = "x";
        readStoredLayout(read);
        QCOMPARE(latin(read.DataDelim), delimiter);
        QCOMPARE(latin(read.StringDelim), quote);
        QCOMPARE(latin(read.NullElevStrg), null);
        QCOMPARE(read.Order, std::string("IPNEZD"));
        QCOMPARE(read.OptionalQuotes, optionalQuotes);
        QCOMPARE(read.NumberFrom.has_value(), numberFrom >= 0);
        // Guarded because the optional has no value to compare when none was written.
        if (numberFrom >= 0)
            QCOMPARE(static_cast<qlonglong>(*read.NumberFrom), numberFrom);
        QCOMPARE(read.KeepZeros, keepZeros);
        QCOMPARE(latin(read.LineEnd), lineEnd);

        // The lines to skip and the keep-going choice have their own pair of functions, apart from
        // the layout. The 0 and false below differ from what is written, so they cannot pass by
        // themselves.
        QVERIFY(writeStoredReading(3, true));
        int skip = 0;
        bool keepGoing = false;
        readStoredReading(skip, keepGoing);
        QCOMPARE(skip, 3);
        QVERIFY(keepGoing);
    }

    // Each row plants one stored value and gives what the controls should then show. An index of
    // -1 means that no button of the group is chosen.
    void loadingNeverFeedsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QString>("otherDelimiter");
        QTest::addColumn<int>("stringDelim");
        QTest::addColumn<int>("nullElev");
        QTest::addColumn<QString>("other");
        // No button stands for this text delimiter, so none is chosen, but the format has to keep
        // it.
        QTest::newRow("a text delimiter of another kind") << "StringDelim" << QVariant("|") << 0 << "" << -1 << 0 << "";
        QTest::newRow("a semicolon") << "DataDelim" << QVariant(";") << 1 << "" << 0 << 0 << "";
        QTest::newRow("a separator of another kind") << "DataDelim" << QVariant("|") << 5 << "|" << 0 << 0 << "";
        QTest::newRow("a separator of several characters") << "DataDelim" << QVariant(" ; ") << 5 << " ; " << 0 << 0
                                                            << "";
        // Twelve decimals are more than the box takes. The format must keep 12 whatever the box
        // can show.
        QTest::newRow("a precision beyond the box") << "NEprec" << QVariant(12) << 0 << "" << 0 << 0 << "";
        QTest::newRow("a width beyond the box") << "Pwidth" << QVariant(300) << 0 << "" << 0 << 0 << "";
        QTest::newRow("the Other text") << "NullElevStrg" << QVariant("-999") << 0 << "" << 0 << 3 << "-999";
        // The text 0 has a button of its own, index 1, and still appears in the Other box.
        QTest::newRow("the null text 0") << "NullElevStrg" << QVariant("0") << 0 << "" << 0 << 1 << "0";
        QTest::newRow("fixed width") << "DataDelim" << QVariant("") << 4 << "" << 0 << 0 << "";
    }
    // Filling a control can emit the same signals as an edit. If loading let those reach the
    // format, a stored width of 300 could be replaced by what its box accepts and an unknown text
    // delimiter by a button's. The test therefore compares the format with the stored value, and
    // the controls separately.
    void loadingNeverFeedsBack()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, stored);
        QFETCH(int, fileType);
        QFETCH(QString, otherDelimiter);
        QFETCH(int, stringDelim);
        QFETCH(int, nullElev);
        QFETCH(QString, other);
        storedSettings().setValue(name, stored);
        // The defaults with the one stored value in place.
        CrdFileFormat expected;
        // Set by hand and not with readStoredLayout(), so the expectation does not rest on the
        // code that loads. A data row with another key needs a branch of its own here, or the
        // defaults are expected for it.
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

        CoordinateFormatDialog& d = exportDialog();
        QCOMPARE(d.format.StringDelim, expected.StringDelim);
        QCOMPARE(d.format.DataDelim, expected.DataDelim);
        QCOMPARE(d.format.NullElevStrg, expected.NullElevStrg);
        QCOMPARE(d.format.NEprec, expected.NEprec);
        QCOMPARE(d.format.Pwidth, expected.Pwidth);
        QCOMPARE(d.fileTypeGroup()->selectedIndex(), fileType);
        QCOMPARE(d.otherDelimiterEdit()->text(), otherDelimiter);
        QCOMPARE(d.textDelimiterGroup()->selectedIndex(), stringDelim);
        QCOMPARE(d.nullElevationGroup()->selectedIndex(), nullElev);
        QCOMPARE(d.nullElevationOtherEdit()->text(), other);
        // The preview has to match a line formatted directly from the expected layout, so it
        // follows the stored value and not what the controls show.
        QCOMPARE(exportLines(d)[0], latin(FormatPoint(*samples.begin(), expected)));
    }

    // Order is stored and DataDelim is not, which lets the test follow both cases: Cancel must
    // neither change the one nor create the other.
    void cancelStoresNothing()
    {
        storedSettings().setValue("Order", "PNE");
        CoordinateFormatDialog& d = exportDialog();
        QCOMPARE(d.format.Order, std::string("PNE"));
        d.fileTypeGroup()->itemButton(4)->click();
        // Makes the order PNED in the form only.
        d.descriptionButton()->click();
        d.cancelButton()->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!storedSettings().contains("DataDelim"));
        QCOMPARE(storedSettings().value("Order").toString(), QStringLiteral("PNE"));
        // The next showing reloads what is stored; the rest keeps the edits.
        d.prepare();
        QCOMPARE(d.format.Order, std::string("PNE"));
        // Nothing is stored for the delimiter, so prepare() has nothing to put in its place and
        // the empty one of fixed width stays. The order does have a stored value and loses its
        // added D.
        QCOMPARE(d.format.DataDelim, std::string());
        QCOMPARE(d.fileTypeGroup()->selectedIndex(), 4);
    }

    void importPreviewOfEachKindOfFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<int>("skip");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("a header naming the columns in another order")
            << "detect_header.csv" << 0 << 1 << "HPPP"
            << QStringList{"2: CP1|4123456.789|500123.456|120.5|CONTROL", "3: CP2|4123500|500200|121.25|NAIL",
                           "4: 101|4123470.5|500150.25||TREE"};
        QTest::newRow("semicolons") << "detect_semicolon.txt" << 1 << 1 << "HPPP"
                                    << QStringList{"2: 1|5000|2000|100|IP", "3: 2|5010|2005|101.5|EP",
                                                   "4: 3|5020|2010||TREE"};
        QTest::newRow("tabs") << "detect_tab.txt" << 2 << 0 << "PPP"
                              << QStringList{"1: A1|5000.5|2000.5|10.25|FENCE", "2: A2|5001.5|2001.5||GATE",
                                             "3: A3|5002.5|2002.5|10.75|POST LINE"};
        QTest::newRow("extra columns passed over")
            << "detect_extra.csv" << 0 << 1 << "HPPP"
            << QStringList{"2: GCP1|6543210.123|432109.876|55.5|GCP", "3: GCP2|6543250.5|432150.25|56.125|GCP",
                           "4: GCP3|6543300|432200|57|CHK"};
        // No id column is found, so the ids count up from 1. The descriptions are empty, which
        // leaves the bar at the end of each row.
        QTest::newRow("no ids: the points are numbered")
            << "detect_noid.txt" << 3 << 0 << "PPP"
            << QStringList{"1: 1|5000.125|2000.25|100.5|", "2: 2|5010|2010.125|101.25|",
                           "3: 3|5020.5|2020.75|99.875|"};
        // The empty line is one of the three skipped, so it is marked H like the rest of the
        // header and not as empty.
        QTest::newRow("a title, a header and an empty line")
            << "detect_title.csv" << 0 << 3 << "HHHPP"
            << QStringList{"4: 1001|5000|2000|100|CP", "5: 1002|5010|2010|101|CP"};
        QTest::newRow("one bad line") << "import_bad_line.csv" << 0 << 1 << "HPP-BP"
                                      << QStringList{"2: 1|5000|2000|100|IP", "3: 2|5010|2005|101.5|EP",
                                                     "5: !easting: \"N/A\" is not a number",
                                                     "6: 4|5030|2015||TREE"};
    }
    void importPreviewOfEachKindOfFile()
    {
        QFETCH(QString, file);
        QFETCH(int, fileType);
        QFETCH(int, skip);
        QFETCH(QString, marks);
        QFETCH(QStringList, rows);
        CoordinateFormatDialog& d = importDialog(Fixtures + file);
        QCOMPARE(d.mode(), CoordinateFormatDialog::Mode::Import);
        // Checked first: without a layout found, the comparisons below would only show stored or
        // default values.
        QVERIFY(d.guess().found);
        // The detector's layout is in the controls.
        QCOMPARE(d.fileTypeGroup()->selectedIndex(), fileType);
        QCOMPARE(d.skipLinesBox()->value(), skip);
        // The box and the member it feeds are checked separately, because loading could set one
        // without the other.
        QCOMPARE(d.skipLines, skip);
        QCOMPARE(fileMarks(d), marks);
        QCOMPARE(tableRows(d), rows);
        // OK stays open even with a bad line in the file, since such a line is reported and is not
        // a fault of the layout.
        QVERIFY(d.okButton()->isEnabled());
        // The file view numbers its lines from 1, in step with the numbers in the point table.
        QCOMPARE(d.fileModel()->headerData(0, Qt::Vertical).toInt(), 1);
        QVERIFY2(d.fileGroup()->title().startsWith(file + QStringLiteral(": ")), qPrintable(d.fileGroup()->title()));
    }

    // One dialog is taken through a chain of changes, each starting from the state the last one
    // left, so the steps cannot be reordered freely.
    void importPreviewFollowsTheControls()
    {
        CoordinateFormatDialog& d = importDialog(Fixtures + "import_bad_line.csv");
        // Keep going is off at first, so the summary names the line where the import would end.
        QVERIFY(d.summaryLabel()->text().contains(QStringLiteral("the import stops at line 5")));
        // Without the header skipped, line 1 cannot be read, and the summary
        // offers to skip it.
        d.skipLinesBox()->setValue(0);
        QCOMPARE(fileMarks(d), QStringLiteral("BPP-BP"));
        // The header's second field is read where the order expects a northing, which is why the
        // reason names that field.
        QCOMPARE(tableRows(d).first(), QStringLiteral("1: !northing: \"Northing\" is not a number"));
        QVERIFY2(d.summaryLabel()->text().contains(QStringLiteral("<a href=\"skip:1\">skip 1 header line</a>")),
                 qPrintable(d.summaryLabel()->text()));
        // The signal is emitted directly, as a click would need the link's place within the label.
        // The text has to be the href checked above, without the markup.
        Q_EMIT d.summaryLabel()->linkActivated(QStringLiteral("skip:1"));
        QCOMPARE(d.skipLinesBox()->value(), 1);
        QCOMPARE(fileMarks(d), QStringLiteral("HPP-BP"));
        // Keep going changes what the summary promises, not what is read.
        d.keepGoingBox()->click();
        QVERIFY(d.keepGoing);
        QVERIFY(d.summaryLabel()->text().contains(QStringLiteral("will be passed over")));
        QCOMPARE(fileMarks(d), QStringLiteral("HPP-BP"));
        // A wrong delimiter makes every line red.
        d.fileTypeGroup()->itemButton(1)->click();
        // The skipped header and the empty line do not depend on the delimiter and keep their
        // marks.
        QCOMPARE(fileMarks(d), QStringLiteral("HBB-BB"));
        d.fileTypeGroup()->itemButton(0)->click();
        // Numbering with a P in the order is refused before any reading.
        d.numberPointsBox()->click();
        QVERIFY(!d.okButton()->isEnabled());
        QCOMPARE(d.problem(), QStringLiteral("Numbered points take no P: the order already reads each point's id."));
        // While the layout is refused nothing is read: all six lines count as empty, and the table
        // has no rows.
        QCOMPARE(fileMarks(d), QStringLiteral("------"));
        QCOMPARE(d.pointModel()->rowCount(), 0);
        // Numbered, with the id column passed over.
        for (int i = 0; i < 5; ++i)
            d.backSpaceButton()->click();
        // Gives the order XNE: X passes over the id column, and with no P left numbering is
        // allowed. Elevation and description are not read, so their cells are empty.
        for (QPushButton* b : {d.skipFieldButton(), d.northingButton(), d.eastingButton()})
            b->click();
        typeInto(d.numberFromEdit(), QStringLiteral("100"));
        QVERIFY(d.okButton()->isEnabled());
        QCOMPARE(tableRows(d), (QStringList{"2: 100|5000|2000||", "3: 101|5010|2005||",
                                            "5: !easting: \"N/A\" is not a number", "6: 102|5030|2015||"}));
        // Picking a line in the table shows it in the file.
        d.pointTable()->selectRow(2);
        QCOMPARE(d.fileView()->currentIndex().row(), 4);
    }

    // Spoils the delimiter, the skipped lines and the order (three letters off leaves PN), so
    // Detect has to put back all three for the file to read again.
    void detectFillsTheFormAgain()
    {
        CoordinateFormatDialog& d = importDialog(Fixtures + "detect_semicolon.txt");
        d.fileTypeGroup()->itemButton(3)->click();
        d.skipLinesBox()->setValue(0);
        for (int i = 0; i < 3; ++i)
            d.backSpaceButton()->click();
        QCOMPARE(fileMarks(d), QStringLiteral("BBBB"));
        d.detectButton()->click();
        QCOMPARE(d.format.DataDelim, std::string(";"));
        QCOMPARE(d.format.Order, std::string("PNEZD"));
        QCOMPARE(d.skipLinesBox()->value(), 1);
        QCOMPARE(fileMarks(d), QStringLiteral("HPPP"));
        QVERIFY2(d.detectLabel()->text().startsWith(QStringLiteral("Detected")), qPrintable(d.detectLabel()->text()));
    }

    void detectWarnsOfLatitudeAndLongitude()
    {
        CoordinateFormatDialog& d = importDialog(Fixtures + "detect_latlong.csv");
        // Only a warning: the layout is still applied and both points are read.
        QCOMPARE(d.detectLabel()->text(), QStringLiteral("Columns 2 and 3 look like latitude and longitude: they are "
                                                         "read as northing and easting as they stand"));
        QCOMPARE(d.pointModel()->rowCount(), 2);
    }

    void aFileNoLayoutReadsKeepsTheStoredLayout()
    {
        // Stored before the dialog is prepared, and different from the default comma, so it can be
        // told apart from a layout that fell back to the defaults.
        storedSettings().setValue("DataDelim", ";");
        const QString path = f->filePath(QStringLiteral("NOTES.TXT"));
        f->writeFile(QStringLiteral("NOTES.TXT"), "Field notes\r\nrained all day\r\n");
        CoordinateFormatDialog& d = importDialog(path);
        QVERIFY(!d.guess().found);
        QVERIFY(d.detectLabel()->text().startsWith(QStringLiteral("No layout found")));
        // With nothing detected, the form shows what was stored and nothing is skipped, so both
        // lines of notes are tried and marked bad.
        QCOMPARE(d.format.DataDelim, std::string(";"));
        QCOMPARE(fileMarks(d), QStringLiteral("BB"));
    }

    void theFirstTwoHundredLinesAreShown()
    {
        QByteArray bytes;
        // Plain points without a header, so the file view and the point table should hold the same
        // number of rows.
        for (int i = 1; i <= 250; ++i)
            bytes += "P" + QByteArray::number(i) + ",1,2\r\n";
        f->writeFile(QStringLiteral("MANY.TXT"), bytes);
        CoordinateFormatDialog& d = importDialog(f->filePath(QStringLiteral("MANY.TXT")));
        QCOMPARE(d.fileModel()->rowCount(), 200);
        QCOMPARE(d.pointModel()->rowCount(), 200);
        // The title counts all 250 lines, although both views end at 200.
        QCOMPARE(d.fileGroup()->title(), QStringLiteral("MANY.TXT: the first 200 of 250 lines"));
    }

    // Adds fixtures that the preview test above does not use, such as the quoted and the fixed
    // width one. import_bad_line.csv brings a line that cannot be read, so the reported reasons
    // are compared too.
    void theDetectorAgreesWithTheCommandLine_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"detect_header.csv", "detect_semicolon.txt", "detect_tab.txt", "detect_extra.csv",
                                 "detect_noid.txt", "detect_quoted.csv", "detect_fixed.txt", "detect_null.txt",
                                 "detect_utm.txt", "detect_title.csv", "import_bad_line.csv"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void theDetectorAgreesWithTheCommandLine()
    {
        QFETCH(QString, file);
        QProcess tessal;
        // Runs the command from the build tree, so it has to be built before this test. The path
        // goes in as an argument of its own, with no shell to split it at spaces.
        tessal.start(QStringLiteral(TESSAL_BINARY_DIR "/src/cli/tessal"),
                     {QStringLiteral("import"), QStringLiteral("--detect"), Fixtures + file});
        // Also false when the program could not be started.
        QVERIFY(tessal.waitForFinished(30000));
        QStringList printed = QString::fromLatin1(tessal.readAllStandardOutput()).split(QLatin1Char('\n'));
        printed.removeFirst(); // the options
        // The newline at the end of the output leaves an empty last piece after the split.
        printed.removeAll(QString());
        // The same points, and the same lines not read.
        CoordinateFormatDialog& d = importDialog(Fixtures + file);
        QStringList shown;
        const CCrdEngine& points = d.preview().points;
        // At most ten points are taken, in step with what the command prints. They are written in
        // the default layout, not the detected one, so both sides have the same form whatever the
        // file looks like.
        for (auto point = points.begin(); point != points.end() && shown.size() < 10; ++point)
            shown.append(latin(FormatPoint(*point, CrdFileFormat())));
        // The unread lines follow the points, as in the command's output; the lists are compared
        // in order.
        for (const SkippedLine& skipped : d.preview().report.skipped)
            shown.append(QStringLiteral("line %1: ").arg(skipped.line) + latin(skipped.reason));
        QCOMPARE(shown, printed);
    }
};

// Makes a main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(CoordinateFormatDialogTest)
#include "CoordinateFormatDialog_test.moc"
