// The coordinate window's Tools menu: the three sorts and their point
// picker, the inverse form, the translation and rotation dialog with its
// checks, the send pre-check, and that a tool's result is one undo step.
#include "CoordinateWindowFixture.h"

#include "ClosestSortDialog.h"
#include "InverseForm.h"
#include "TransformDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

class CrdToolsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CrdWindowFixture> f;

    QStringList Messages() const { return f->Dialogs().MessageTexts(); }

private Q_SLOTS:
    void init() { f = std::make_unique<CrdWindowFixture>(); }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        const QStringList unexpected = f->Dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void toolsMenuHasTheCommands()
    {
        TCrdChildWin* window = f->CrdWindow({});
        QStringList captions;
        for (QAction* action : window->CrdMenu1->actions())
            if (!action->isSeparator())
                captions.append(action->text());
        QCOMPARE(captions, (QStringList{"&Inverse", "&Translation/Rotation...", "&Sort", "&Plot"}));
        QStringList sorts;
        for (QAction* action : window->Sort1->actions())
            sorts.append(action->text());
        QCOMPARE(sorts, (QStringList{"&Alphabetic", "&Closest to point...", "&Reverse"}));
        QCOMPARE(f->Form().menuBar()->actions().last()->text(), QStringLiteral("&Tools"));
    }

    void sorts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("pick"); // the closest sort's point
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("alphabetic drops the empty line")
            << "Alphabetic1" << QStringList{"B,1,1,0,x", "", "A,2,2,,y"} << "" << QStringList{"A,2,2,,y", "B,1,1,0,x"}
            << QStringList{};
        QTest::newRow("reverse writes every field")
            << "Reverse1" << QStringList{"1,0,0", "2,0,0", "3,0,0"} << "" << QStringList{"3,0,0,,", "2,0,0,,", "1,0,0,,"}
            << QStringList{};
        // Distances from B: C 2, D 12.21, A 14.14.
        QTest::newRow("closest to B")
            << "Closesttopoint1" << QStringList{"A,0,0", "B,10,10", "C,10,12", "D,0,3"} << "B"
            << QStringList{"B,10,10,,", "C,10,12,,", "D,0,3,,", "A,0,0,,"} << QStringList{};
        QTest::newRow("numbers are rewritten")
            << "Alphabetic1" << QStringList{"P1,100.50000,200,5.000,x"} << "" << QStringList{"P1,100.5,200,5,x"}
            << QStringList{};
        QTest::newRow("duplicates warn, then all are sorted")
            << "Alphabetic1" << QStringList{"B,1,1", "A,2,2,,first", "A,3,3,,second"} << ""
            << QStringList{"A,2,2,,first", "A,3,3,,second", "B,1,1,,"} << QStringList{"Duplicate points!"};
        QTest::newRow("duplicates warn before the closest sort")
            << "Closesttopoint1" << QStringList{"A,0,0", "A,5,5", "B,4,4"} << "B"
            << QStringList{"B,4,4,,", "A,5,5,,", "A,0,0,,"} << QStringList{"Duplicate points!"};
    }
    void sorts()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, lines);
        QFETCH(QString, pick);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, messages);
        TCrdChildWin* window = f->CrdWindow(lines);
        f->AnswerModal<TCloseSortDlg1>([pick](TCloseSortDlg1& dialog) {
            dialog.ComboBox1->setEditText(pick);
            dialog.OKBtn->click();
            return dialog.result();
        });
        window->findChild<QAction*>(command)->trigger();
        QCOMPARE(CrdWindowFixture::LinesOf(window), expected);
        QCOMPARE(Messages(), messages);
    }

    void aBadLineStopsEverySort_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("alphabetic") << "Alphabetic1";
        QTest::newRow("reverse") << "Reverse1";
        QTest::newRow("closest") << "Closesttopoint1";
        QTest::newRow("inverse") << "Inverse1";
        QTest::newRow("translation") << "TranslationRotation1";
    }
    void aBadLineStopsEverySort()
    {
        QFETCH(QString, command);
        const QStringList lines{"B,1,1,0,x", "C,1", "A,2,2"};
        TCrdChildWin* window = f->CrdWindow(lines);
        window->findChild<QAction*>(command)->trigger();
        QCOMPARE(Messages(), QStringList{"Error at line 2"});
        QCOMPARE(CrdWindowFixture::LinesOf(window), lines);
        QVERIFY(!window->Modified());
        QVERIFY(window->PointList.empty());
        // No dialog was shown: ShowModal would have recorded it.
    }

    void anEmptyWindowShowsNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("alphabetic") << "Alphabetic1";
        QTest::newRow("reverse") << "Reverse1";
        QTest::newRow("closest") << "Closesttopoint1";
        QTest::newRow("inverse") << "Inverse1";
        QTest::newRow("translation") << "TranslationRotation1";
    }
    void anEmptyWindowShowsNothing()
    {
        QFETCH(QString, command);
        TCrdChildWin* window = f->CrdWindow({});
        window->findChild<QAction*>(command)->trigger();
        QVERIFY(Messages().isEmpty());
        QVERIFY(CrdWindowFixture::LinesOf(window).isEmpty());
    }

    void aSortIsOneUndoStepAndMarksTheWindow()
    {
        const QStringList lines{"B,1,1,0,x", "", "A,2,2,,y"};
        TCrdChildWin* window = f->CrdWindow(lines);
        QVERIFY(!window->Modified());
        window->Alphabetic1->trigger();
        QVERIFY(window->Modified());
        f->Form().Undo1->trigger();
        QCOMPARE(CrdWindowFixture::LinesOf(window), lines);
        // The close prompt protects the sorted text.
        window->Reverse1->trigger();
        f->Dialogs().answers = {DialogAnswer::Cancel};
        f->Form().FileCloseItem->trigger();
        QCOMPARE(f->WindowCount(), 1);
        QCOMPARE(Messages().last(), QStringLiteral("Save changes to NONAME1.CRD?"));
    }

    void closestSortPicker()
    {
        TCrdChildWin* window = f->CrdWindow({"b2,0,0", "A1,1,1", "a0,2,2", "B1,3,3", "A1,4,4"});
        QStringList entries;
        QStringList shownTexts;
        QList<bool> accepted;
        f->AnswerModal<TCloseSortDlg1>([&](TCloseSortDlg1& dialog) {
            for (int i = 0; i < dialog.ComboBox1->count(); ++i)
                entries.append(dialog.ComboBox1->itemText(i));
            shownTexts.append(dialog.ComboBox1->currentText());
            dialog.OKBtn->click(); // still "<Select Point>"
            accepted.append(dialog.result() == QDialog::Accepted);
            // The box's own lookup ignores case; the point list's does not.
            dialog.ComboBox1->setEditText(QStringLiteral("B2"));
            dialog.OKBtn->click();
            accepted.append(dialog.result() == QDialog::Accepted);
            return dialog.result();
        });
        window->Closesttopoint1->trigger();
        QCOMPARE(entries, (QStringList{"a0", "A1", "A1", "B1", "b2"}));
        QCOMPARE(shownTexts, QStringList{"<Select Point>"});
        QCOMPARE(accepted, (QList<bool>{false, true}));
        QCOMPARE(Messages(), (QStringList{"Duplicate points!", "Invalid Point ID"}));
        // "B2" names no point exactly: nothing changed.
        QVERIFY(!window->Modified());
        QCOMPARE(CrdWindowFixture::LinesOf(window).first(), QStringLiteral("b2,0,0"));

        // Cancel changes nothing either, and the box is reset on each showing.
        f->AnswerModal<TCloseSortDlg1>([&](TCloseSortDlg1& dialog) {
            shownTexts.append(dialog.ComboBox1->currentText());
            return int(QDialog::Rejected);
        });
        window->Closesttopoint1->trigger();
        QCOMPARE(shownTexts.last(), QStringLiteral("<Select Point>"));
        QVERIFY(!window->Modified());
    }

    void inverse_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("results"); // azimuth, horizontal, vertical
        const QStringList points{"1,1000,1000,100", "2,1100,1100,95", "3,1100,1000", "4,900,900,1"};
        QTest::newRow("north-east with elevations") << points << "1" << "2" << QStringList{"45.0000", "141.4214", "-5.000"};
        QTest::newRow("no elevation at the end") << points << "1" << "3" << QStringList{"0.0000", "100.0000", ""};
        QTest::newRow("south-west") << points << "1" << "4" << QStringList{"225.0000", "141.4214", "-99.000"};
        QTest::newRow("unknown start") << points << "9" << "2" << QStringList{"", "", ""};
        QTest::newRow("entry matched only ignoring case") << QStringList{"a,0,0", "B,1,1"} << "A" << "B"
                                                          << QStringList{"", "", ""};
    }
    void inverse()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, results);
        TCrdChildWin* window = f->CrdWindow(lines);
        QStringList shown;
        f->AnswerModal<TCogoForm>([&](TCogoForm& form) {
            form.StartBox->setEditText(start);
            form.EndBox->setEditText(end);
            shown = QStringList{form.AzText->text(), form.DistText->text(), form.VDistText->text()};
            return int(QDialog::Rejected);
        });
        window->Inverse1->trigger();
        QCOMPARE(shown, results);
        QVERIFY(!window->Modified());
    }

    void inverseFollowsTheBoxes()
    {
        TCrdChildWin* window = f->CrdWindow({"1,1000,1000,100", "2,1100,1100,95"});
        QStringList seen;
        f->AnswerModal<TCogoForm>([&](TCogoForm& form) {
            seen.append(QString::number(form.StartBox->count()));
            seen.append(form.AzText->text());
            form.StartBox->setEditText(QStringLiteral("1"));
            form.EndBox->setCurrentIndex(1);
            seen.append(form.AzText->text());
            QTest::keyClicks(form.StartBox->lineEdit(), QStringLiteral("x")); // "1x"
            seen.append(form.DistText->text());
            QTest::keyClick(form.StartBox->lineEdit(), Qt::Key_Backspace);
            seen.append(form.DistText->text());
            return int(QDialog::Rejected);
        });
        window->Inverse1->trigger();
        QCOMPARE(seen, (QStringList{"2", "", "45.0000", "", "141.4214"}));
        // The next showing recomputes from what the boxes still hold.
        f->AnswerModal<TCogoForm>([&](TCogoForm& form) {
            seen.append(form.VDistText->text());
            return int(QDialog::Rejected);
        });
        window->Inverse1->trigger();
        QCOMPARE(seen.last(), QStringLiteral("-5.000"));
    }

    void translationChecks_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("edits"); // north, east, elevation, scale
        QTest::addColumn<QString>("rotation"); // none, angle, azimuth
        QTest::addColumn<QStringList>("rotationEntries"); // angle or azimuth, from, to
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("closes");

        const QStringList blank{"", "", "", ""};
        QTest::newRow("base point in the wrong case") << "p1" << blank << "none" << QStringList{} << "C"
                                                      << QStringList{"Invalid Rotation Point ID"} << false;
        QTest::newRow("base point not picked") << "<Select Point>" << blank << "none" << QStringList{} << "C"
                                               << QStringList{"Invalid Rotation Point ID"} << false;
        QTest::newRow("the same from and to point") << "P1" << blank << "azimuth" << QStringList{"90", "P2", "P2"} << "C"
                                                    << QStringList{"Invalid to Point ID"} << false;
        QTest::newRow("scale by zero, then a bad from point")
            << "P1" << QStringList{"", "", "", "0"} << "azimuth" << QStringList{"90", "nope", "P2"} << "C"
            << QStringList{"Scale by zero!?", "Invalid from Point ID"} << false;
        QTest::newRow("a comma where the separator is a point")
            << "P1" << QStringList{"12,5", "", "", ""} << "none" << QStringList{} << "C" << QStringList{"Invalid Field"}
            << false;
        QTest::newRow("a single space is not blank") << "P1" << QStringList{"", " ", "", ""} << "none" << QStringList{}
                                                     << "C" << QStringList{"Invalid Field"} << false;
        QTest::newRow("a bad field ends the checks")
            << "P1" << QStringList{"", "", "x", "0"} << "none" << QStringList{} << "C" << QStringList{"Invalid Field"}
            << false;
        QTest::newRow("a bad rotation angle") << "P1" << blank << "angle" << QStringList{"1.2.3", "", ""} << "C"
                                              << QStringList{"Invalid Field"} << false;
        QTest::newRow("no azimuth: the points are not looked at")
            << "P1" << blank << "azimuth" << QStringList{"", "nope", "nope"} << "C" << QStringList{} << true;
        QTest::newRow("from and to in another case pass the dialog")
            << "P1" << blank << "azimuth" << QStringList{"90", "p1", "p2"} << "C" << QStringList{} << true;
        QTest::newRow("a comma where the separator is a comma")
            << "P1" << QStringList{"12,5", "", "", ""} << "none" << QStringList{} << "de_DE" << QStringList{} << true;
        QTest::newRow("thousands separators are refused")
            << "P1" << QStringList{"1.000", "", "", ""} << "none" << QStringList{} << "de_DE"
            << QStringList{"Invalid Field"} << false;
        QTest::newRow("blanks around a number and an exponent")
            << "P1" << QStringList{" 1.5e2 ", "", "", ""} << "none" << QStringList{} << "C" << QStringList{} << true;
        QTest::newRow("everything blank") << "P1" << blank << "none" << QStringList{} << "C" << QStringList{} << true;
    }
    void translationChecks()
    {
        QFETCH(QString, base);
        QFETCH(QStringList, edits);
        QFETCH(QString, rotation);
        QFETCH(QStringList, rotationEntries);
        QFETCH(QString, locale);
        QFETCH(QStringList, messages);
        QFETCH(bool, closes);
        QLocale::setDefault(QLocale(locale));
        TCrdChildWin* window = f->CrdWindow({"P1,100,200,10", "P2,150,200,12"});
        bool accepted = false;
        f->AnswerModal<TTransRotDlg1>([&](TTransRotDlg1& dialog) {
            dialog.ComboBox1->setEditText(base);
            dialog.NEdit->setText(edits[0]);
            dialog.EEdit->setText(edits[1]);
            dialog.ElevEdit->setText(edits[2]);
            dialog.ScaleEdit->setText(edits[3]);
            if (rotation == QLatin1String("angle")) {
                dialog.SetRotAngButton->click();
                dialog.RotEdit->setText(rotationEntries[0]);
            } else if (rotation == QLatin1String("azimuth")) {
                dialog.SetAzButton->click();
                dialog.AzimuthEdit->setText(rotationEntries[0]);
                dialog.fromPointComboBox->setEditText(rotationEntries[1]);
                dialog.toPointComboBox->setEditText(rotationEntries[2]);
            } else {
                dialog.NoRotation->click();
            }
            dialog.OKBtn->click();
            accepted = dialog.result() == QDialog::Accepted;
            return dialog.result();
        });
        window->TranslationRotation1->trigger();
        QCOMPARE(Messages(), messages);
        QCOMPARE(accepted, closes);
    }

    void translationMovesThePoints_data()
    {
        QTest::addColumn<QStringList>("edits"); // north, east, elevation, scale
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QStringList>("rotationEntries");
        QTest::addColumn<QStringList>("expected");
        const QStringList points{"P1,100,200,10,a", "P2,150,200,12,b", "P3,100,250"};
        QTest::newRow("blank: written back unchanged in value")
            << QStringList{"", "", "", ""} << "none" << QStringList{}
            << QStringList{"P1,100,200,10,a", "P2,150,200,12,b", "P3,100,250,,"};
        QTest::newRow("new base coordinates shift every point")
            << QStringList{"1000", "2000", "20", ""} << "none" << QStringList{}
            << QStringList{"P1,1000,2000,20,a", "P2,1050,2000,22,b", "P3,1000,2050,,"};
        QTest::newRow("scale about the base") << QStringList{"", "", "", "2"} << "none" << QStringList{}
                                              << QStringList{"P1,100,200,10,a", "P2,200,200,12,b", "P3,100,300,,"};
        // P1 -> P2 runs due north; turned to due east, P2 lies east of P1 and P3 south of it.
        QTest::newRow("azimuth between two points")
            << QStringList{"", "", "", ""} << "azimuth" << QStringList{"90", "P1", "P2"}
            << QStringList{"P1,100,200,10,a", "P2,100,250,12,b", "P3,50,200,,"};
        QTest::newRow("rotation angle") << QStringList{"", "", "", ""} << "angle" << QStringList{"90"}
                                        << QStringList{"P1,100,200,10,a", "P2,100,250,12,b", "P3,50,200,,"};
        QTest::newRow("from and to not exactly in the list: nothing changes")
            << QStringList{"", "", "", ""} << "azimuth" << QStringList{"90", "p1", "P2"} << points;
    }
    void translationMovesThePoints()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, rotation);
        QFETCH(QStringList, rotationEntries);
        QFETCH(QStringList, expected);
        const QStringList points{"P1,100,200,10,a", "P2,150,200,12,b", "P3,100,250"};
        TCrdChildWin* window = f->CrdWindow(points);
        f->AnswerModal<TTransRotDlg1>([&](TTransRotDlg1& dialog) {
            dialog.ComboBox1->setEditText(QStringLiteral("P1"));
            dialog.NEdit->setText(edits[0]);
            dialog.EEdit->setText(edits[1]);
            dialog.ElevEdit->setText(edits[2]);
            dialog.ScaleEdit->setText(edits[3]);
            if (rotation == QLatin1String("angle")) {
                dialog.SetRotAngButton->click();
                dialog.RotEdit->setText(rotationEntries[0]);
            } else if (rotation == QLatin1String("azimuth")) {
                dialog.SetAzButton->click();
                dialog.AzimuthEdit->setText(rotationEntries[0]);
                dialog.fromPointComboBox->setEditText(rotationEntries[1]);
                dialog.toPointComboBox->setEditText(rotationEntries[2]);
            }
            dialog.OKBtn->click();
            return dialog.result();
        });
        window->TranslationRotation1->trigger();
        QVERIFY(Messages().isEmpty());
        QCOMPARE(CrdWindowFixture::LinesOf(window), expected);
        if (expected != points) {
            QVERIFY(window->Modified());
            window->UndoEdit();
            QCOMPARE(CrdWindowFixture::LinesOf(window), points);
        } else {
            QVERIFY(!window->Modified());
        }
    }

    void translationDialogKeepsItsState()
    {
        TCrdChildWin* window = f->CrdWindow({"P1,100,200,10", "P2,150,200,12"});
        TTransRotDlg1* seen = nullptr;
        QList<bool> enabled;
        f->AnswerModal<TTransRotDlg1>([&](TTransRotDlg1& dialog) {
            seen = &dialog;
            // Created with No Rotation and the rotation entries off.
            enabled = {dialog.NoRotation->isChecked(), dialog.fromPointComboBox->isEnabled(),
                       dialog.AzimuthEdit->isEnabled(), dialog.RotEdit->isEnabled()};
            dialog.SetRotAngButton->click();
            dialog.RotEdit->setText(QStringLiteral("10"));
            dialog.ComboBox1->setEditText(QStringLiteral("P2"));
            return int(QDialog::Rejected);
        });
        window->TranslationRotation1->trigger();
        QCOMPARE(enabled, (QList<bool>{true, false, false, false}));
        QStringList texts;
        bool same = false;
        f->AnswerModal<TTransRotDlg1>([&](TTransRotDlg1& dialog) {
            same = &dialog == seen;
            enabled = {dialog.SetRotAngButton->isChecked(), dialog.fromPointComboBox->isEnabled(),
                       dialog.AzimuthEdit->isEnabled(), dialog.RotEdit->isEnabled()};
            texts = QStringList{dialog.RotEdit->text(), dialog.ComboBox1->currentText(),
                                dialog.fromPointComboBox->currentText(), dialog.toPointComboBox->currentText()};
            dialog.SetAzButton->click();
            enabled += {dialog.fromPointComboBox->isEnabled(), dialog.toPointComboBox->isEnabled(),
                        dialog.AzimuthEdit->isEnabled(), dialog.RotEdit->isEnabled()};
            return int(QDialog::Rejected);
        });
        window->TranslationRotation1->trigger();
        QVERIFY(same);
        // Only the three point boxes are reset.
        QCOMPARE(texts, (QStringList{"10", "<Select Point>", "<Select Point>", "<Select Point>"}));
        QCOMPARE(enabled, (QList<bool>{true, false, false, true, true, true, true, false}));
    }

    void sendChecksThePointsFirst_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("sent");
        QTest::newRow("duplicates only warn") << QStringList{"A,1,1", "A,2,2"} << QStringList{"Duplicate points!"} << true;
        QTest::newRow("a bad line stops the send") << QStringList{"A,1,1", "B"} << QStringList{"Error at line 2"}
                                                   << false;
    }
    void sendChecksThePointsFirst()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, messages);
        QFETCH(bool, sent);
        TCrdChildWin* window = f->CrdWindow(lines);
        int runs = 0;
        SetSendDialogRunner([&runs](TMDIChild&, bool) {
            ++runs;
            return true;
        });
        const bool result = window->SendToCalculator(false);
        SetSendDialogRunner(nullptr);
        QCOMPARE(Messages(), messages);
        QCOMPARE(result, sent);
        QCOMPARE(runs, sent ? 1 : 0);
        QVERIFY(window->PointList.empty());
    }
};

QTEST_MAIN(CrdToolsTest)
#include "CoordinateTools_test.moc"
