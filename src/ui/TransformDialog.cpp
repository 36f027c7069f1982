/*
 * Collects a base point, new coordinates, a scale and a rotation in a modal dialog, and applies
 * them to the points of a coordinate window. The window command fills the point boxes, shows the
 * dialog and, once it is accepted, turns the entries and the checked numbers into transformation
 * parameters. OK closes the dialog only when the checks pass; they leave their numbers in
 * `results`, which the command reads together with the entries. The transformed points are written
 * back as text only after they have proved finite.
 */
#include "TransformDialog.h"

#include "DialogButtons.h"
#include "ClosestSortDialog.h"
#include "CoordinateWindow.h"
#include "PlotView.h"
#include "OwnedDialog.h"
#include "UiDialogs.h"
#include "coords/Cogo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLabel* captionLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit* entryEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Point ids travel as Latin-1, matching the fromLatin1 that fills the boxes in transformPoints().
// Numbers travel as UTF-8 instead, because readLocaleNumber() decodes UTF-8 and a locale's signs
// may lie outside Latin-1.
std::string idText(const QComboBox* box) { return box->currentText().toLatin1().toStdString(); }
std::string numberText(const QLineEdit* edit) { return edit->text().toUtf8().toStdString(); }

} // namespace

// Leaves `value` untouched when the text is no number, which includes empty or blank text. With a
// German default locale " 1,5 " gives 1.5, while "1.234,5" is refused for its group separator.
bool readLocaleNumber(const std::string& utf8Text, double& value)
{
    QLocale locale;
    // Added to the options already set, and on a local copy, so the default locale of the program
    // does not change.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number =
        locale.toDouble(QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())).trimmed(), &ok);
    if (ok)
        value = number;
    return ok;
}

TransformDialog& transformDialog(QWidget* near) { return ownedDialog<TransformDialog>(near); }

TransformDialog::TransformDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("transformDialog"));
    setWindowTitle(QStringLiteral("Translation & Rotation"));
    auto* layout = new QVBoxLayout(this);
    // The dialog keeps the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* base = new QHBoxLayout;
    basePointLabel_ = captionLabel("basePointLabel", QStringLiteral("Base Point:"), this);
    basePointBox_ = makePointBox("basePointBox", this);
    base->addWidget(basePointLabel_);
    base->addWidget(basePointBox_, 1);
    layout->addLayout(base);

    newValuesGroup_ = new QGroupBox(this);
    newValuesGroup_->setObjectName(QStringLiteral("newValuesGroup"));
    auto* entries = new QGridLayout(newValuesGroup_);
    northingEdit_ = entryEdit("northingEdit", newValuesGroup_);
    eastingEdit_ = entryEdit("eastingEdit", newValuesGroup_);
    elevationEdit_ = entryEdit("elevationEdit", newValuesGroup_);
    scaleEdit_ = entryEdit("scaleEdit", newValuesGroup_);
    entries->addWidget(captionLabel("northingLabel", QStringLiteral("New Northing"), newValuesGroup_), 0, 0);
    entries->addWidget(northingEdit_, 0, 1);
    entries->addWidget(captionLabel("eastingLabel", QStringLiteral("New Easting"), newValuesGroup_), 1, 0);
    entries->addWidget(eastingEdit_, 1, 1);
    entries->addWidget(captionLabel("elevationLabel", QStringLiteral("New Elevation"), newValuesGroup_), 2, 0);
    entries->addWidget(elevationEdit_, 2, 1);
    entries->addWidget(captionLabel("scaleLabel", QStringLiteral("Scale Factor"), newValuesGroup_), 3, 0);
    entries->addWidget(scaleEdit_, 3, 1);
    layout->addWidget(newValuesGroup_);
    blankFieldsNote_ =
        captionLabel("blankFieldsNote", QStringLiteral("(Leave blank any field not requiring change.)"), this);
    layout->addWidget(blankFieldsNote_);

    rotationGroup_ = new QGroupBox(QStringLiteral("Rotation"), this);
    rotationGroup_->setObjectName(QStringLiteral("rotationGroup"));
    auto* rotation = new QGridLayout(rotationGroup_);
    // The three radio buttons share this group box as parent, which makes them exclusive: checking
    // one unchecks the others.
    noRotationButton_ = new QRadioButton(QStringLiteral("No Rotation"), rotationGroup_);
    noRotationButton_->setObjectName(QStringLiteral("noRotationButton"));
    noRotationButton_->setChecked(true);
    azimuthRotationButton_ = new QRadioButton(QStringLiteral("Set azimuth between two points"), rotationGroup_);
    azimuthRotationButton_->setObjectName(QStringLiteral("azimuthRotationButton"));
    fromPointBox_ = makePointBox("fromPointBox", rotationGroup_);
    toPointBox_ = makePointBox("toPointBox", rotationGroup_);
    azimuthEdit_ = entryEdit("azimuthEdit", rotationGroup_);
    angleRotationButton_ = new QRadioButton(QStringLiteral("Rotation angle (ddd.mmss)"), rotationGroup_);
    angleRotationButton_->setObjectName(QStringLiteral("angleRotationButton"));
    rotationAngleEdit_ = entryEdit("rotationAngleEdit", rotationGroup_);
    rotation->addWidget(noRotationButton_, 0, 0, 1, 2);
    rotation->addWidget(azimuthRotationButton_, 1, 0, 1, 2);
    rotation->addWidget(captionLabel("fromPointLabel", QStringLiteral("from point"), rotationGroup_), 2, 0);
    rotation->addWidget(fromPointBox_, 2, 1);
    rotation->addWidget(captionLabel("toPointLabel", QStringLiteral("to point"), rotationGroup_), 3, 0);
    rotation->addWidget(toPointBox_, 3, 1);
    rotation->addWidget(captionLabel("azimuthLabel", QStringLiteral("azimuth (ddd.mmss)"), rotationGroup_), 4, 0);
    rotation->addWidget(azimuthEdit_, 4, 1);
    rotation->addWidget(angleRotationButton_, 5, 0);
    rotation->addWidget(rotationAngleEdit_, 5, 1);
    layout->addWidget(rotationGroup_);

    addOkCancelRow(this, layout, okButton_, cancelButton_);

    // clicked is not emitted by setChecked(), so code that checks a button must also call the
    // matching choose method, or the wrong fields stay enabled.
    connect(noRotationButton_, &QRadioButton::clicked, this, &TransformDialog::chooseNoRotation);
    connect(azimuthRotationButton_, &QRadioButton::clicked, this, &TransformDialog::chooseAzimuthRotation);
    connect(angleRotationButton_, &QRadioButton::clicked, this, &TransformDialog::chooseAngleRotation);
    connect(okButton_, &QPushButton::clicked, this, &TransformDialog::checkAndAccept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Brings the fields in line with the button checked above, since that setChecked() ran no
    // slot.
    chooseNoRotation();
}

int TransformDialog::execute()
{
    prepare();
    // Clears an Accepted left from an earlier use of the same dialog before it is shown again.
    setResult(QDialog::Rejected);
    return dialogs().showModal(*this);
}

// Resets only the three point boxes. The typed numbers and the chosen kind of rotation stay as
// they were last left.
void TransformDialog::prepare()
{
    clearPointBox(*basePointBox_);
    clearPointBox(*fromPointBox_);
    clearPointBox(*toPointBox_);
}

// Disabling a field keeps its text, so switching back to another kind of rotation brings the
// earlier entry back.
void TransformDialog::chooseNoRotation()
{
    fromPointBox_->setEnabled(false);
    toPointBox_->setEnabled(false);
    azimuthEdit_->setEnabled(false);
    rotationAngleEdit_->setEnabled(false);
}

void TransformDialog::chooseAzimuthRotation()
{
    fromPointBox_->setEnabled(true);
    toPointBox_->setEnabled(true);
    azimuthEdit_->setEnabled(true);
    rotationAngleEdit_->setEnabled(false);
}

void TransformDialog::chooseAngleRotation()
{
    fromPointBox_->setEnabled(false);
    toPointBox_->setEnabled(false);
    azimuthEdit_->setEnabled(false);
    rotationAngleEdit_->setEnabled(true);
}

// Copies every field, those disabled by the rotation choice included; `rotation` tells which of
// them are meant. It reads the widgets afresh at each call, so the dialog must still hold its
// entries when the command calls it after closing.
TransRotEntries TransformDialog::entries() const
{
    TransRotEntries entries;
    entries.baseText = idText(basePointBox_);
    entries.northText = numberText(northingEdit_);
    entries.eastText = numberText(eastingEdit_);
    entries.elevText = numberText(elevationEdit_);
    entries.scaleText = numberText(scaleEdit_);
    // None is the fallback, so it needs no test of its own button.
    entries.rotation = angleRotationButton_->isChecked() ? RotationKind::ByAngle
                       : azimuthRotationButton_->isChecked()   ? RotationKind::ByAzimuth
                                                    : RotationKind::None;
    entries.rotText = numberText(rotationAngleEdit_);
    entries.azimuthText = numberText(azimuthEdit_);
    entries.fromText = idText(fromPointBox_);
    entries.toText = idText(toPointBox_);
    return entries;
}

void TransformDialog::checkAndAccept()
{
    // The base box's list serves as the set of known ids for all three point entries, because
    // transformPoints() gives the three boxes the same ids. itemText() yields the listed ids, not
    // what the user typed into the edit line.
    TextLines ids;
    ids.reserve(static_cast<std::size_t>(basePointBox_->count()));
    for (int i = 0; i < basePointBox_->count(); ++i)
        ids.push_back(basePointBox_->itemText(i).toLatin1().toStdString());
    // When the checks fail, accept() is not reached and the dialog stays open with its entries for
    // correction.
    if (CheckTransRotEntries(entries(), ids, readLocaleNumber, results))
        accept();
}

// ---------------------------------------------------------------- the command

void CoordinateWindow::transformPoints()
{
    // Filled along with the point list and kept until the end, where CheckPointsFinite() needs it
    // to name the text line of a bad point.
    PointLines pointLines;
    if (!rebuildPoints(&pointLines) || pointList.empty())
        return;
    TransformDialog& dialog = transformDialog(this);
    TextLines idLines;
    GetPointIds(pointList, idLines);
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(idLines.size()));
    for (const std::string& id : idLines)
        ids.append(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())));
    setPointEntries(*dialog.basePointBox(), ids);
    setPointEntries(*dialog.fromPointBox(), ids);
    setPointEntries(*dialog.toPointBox(), ids);

    // Must come before the picked points are entered, as it would clear them again. That is also
    // why the dialog is shown directly here and not through execute(), which calls prepare()
    // itself.
    dialog.prepare();
    // Points picked in the plot: the first is the base and the start of the
    // line whose azimuth is set, the second its end.
    if (plotView_ && !plotView_->pickedId(0).isEmpty()) {
        // With "12" and "15" picked, the base and from boxes get 12 and the to box gets 15. With
        // only "12" picked, the to box stays as prepare() left it.
        dialog.basePointBox()->setEditText(plotView_->pickedId(0));
        dialog.fromPointBox()->setEditText(plotView_->pickedId(0));
        if (!plotView_->pickedId(1).isEmpty())
            dialog.toPointBox()->setEditText(plotView_->pickedId(1));
    }
    dialog.setResult(QDialog::Rejected);
    if (dialogs().showModal(dialog) != QDialog::Accepted)
        return;
    // The entries supply the texts and the rotation kind, `results` the numbers stored by the last
    // OK. If the transformation returns false, the window's text is left alone.
    if (TransformPoints(pointList, MakeTransformParameters(dialog.entries(), dialog.results))) {
        // A scale of 1e308 gives "inf", which no coordinate file may hold:
        // the line of the first such point is named and the text stays.
        if (CheckPointsFinite(pointList, pointLines) != 0)
            return;
        // Reached only with finite coordinates. The points are first turned into a complete set of
        // lines, then put into the window in one call.
        TextLines lines;
        WritePointsBack(pointList, lines);
        replaceLines(lines);
    }
}
