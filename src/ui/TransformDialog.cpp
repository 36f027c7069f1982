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

QLabel* Caption(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit* Entry(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

std::string IdText(const QComboBox* box) { return box->currentText().toLatin1().toStdString(); }
std::string NumberText(const QLineEdit* edit) { return edit->text().toUtf8().toStdString(); }

} // namespace

bool ReadLocaleNumber(const std::string& utf8Text, double& value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = locale.toDouble(QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())).trimmed(), &ok);
    if (ok)
        value = number;
    return ok;
}

TTransRotDlg1& TransRotDlg1(QWidget* near) { return OwnedDialog<TTransRotDlg1>(near); }

TTransRotDlg1::TTransRotDlg1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TransRotDlg1"));
    setWindowTitle(QStringLiteral("Translation & Rotation"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* base = new QHBoxLayout;
    Label1 = Caption("Label1", QStringLiteral("Base Point:"), this);
    ComboBox1 = MakePointBox("ComboBox1", this);
    base->addWidget(Label1);
    base->addWidget(ComboBox1, 1);
    layout->addLayout(base);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* entries = new QGridLayout(GroupBox1);
    NEdit = Entry("NEdit", GroupBox1);
    EEdit = Entry("EEdit", GroupBox1);
    ElevEdit = Entry("ElevEdit", GroupBox1);
    ScaleEdit = Entry("ScaleEdit", GroupBox1);
    entries->addWidget(Caption("Label2", QStringLiteral("New Northing"), GroupBox1), 0, 0);
    entries->addWidget(NEdit, 0, 1);
    entries->addWidget(Caption("Label3", QStringLiteral("New Easting"), GroupBox1), 1, 0);
    entries->addWidget(EEdit, 1, 1);
    entries->addWidget(Caption("Label4", QStringLiteral("New Elevation"), GroupBox1), 2, 0);
    entries->addWidget(ElevEdit, 2, 1);
    entries->addWidget(Caption("Label6", QStringLiteral("Scale Factor"), GroupBox1), 3, 0);
    entries->addWidget(ScaleEdit, 3, 1);
    layout->addWidget(GroupBox1);
    Label10 = Caption("Label10", QStringLiteral("(Leave blank any field not requiring change.)"), this);
    layout->addWidget(Label10);

    GroupBox2 = new QGroupBox(QStringLiteral("Rotation"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* rotation = new QGridLayout(GroupBox2);
    NoRotation = new QRadioButton(QStringLiteral("No Rotation"), GroupBox2);
    NoRotation->setObjectName(QStringLiteral("NoRotation"));
    NoRotation->setChecked(true);
    SetAzButton = new QRadioButton(QStringLiteral("Set azimuth between two points"), GroupBox2);
    SetAzButton->setObjectName(QStringLiteral("SetAzButton"));
    fromPointComboBox = MakePointBox("fromPointComboBox", GroupBox2);
    toPointComboBox = MakePointBox("toPointComboBox", GroupBox2);
    AzimuthEdit = Entry("AzimuthEdit", GroupBox2);
    SetRotAngButton = new QRadioButton(QStringLiteral("Rotation angle (ddd.mmss)"), GroupBox2);
    SetRotAngButton->setObjectName(QStringLiteral("SetRotAngButton"));
    RotEdit = Entry("RotEdit", GroupBox2);
    rotation->addWidget(NoRotation, 0, 0, 1, 2);
    rotation->addWidget(SetAzButton, 1, 0, 1, 2);
    rotation->addWidget(Caption("Label5", QStringLiteral("from point"), GroupBox2), 2, 0);
    rotation->addWidget(fromPointComboBox, 2, 1);
    rotation->addWidget(Caption("Label8", QStringLiteral("to point"), GroupBox2), 3, 0);
    rotation->addWidget(toPointComboBox, 3, 1);
    rotation->addWidget(Caption("Label9", QStringLiteral("azimuth (ddd.mmss)"), GroupBox2), 4, 0);
    rotation->addWidget(AzimuthEdit, 4, 1);
    rotation->addWidget(SetRotAngButton, 5, 0);
    rotation->addWidget(RotEdit, 5, 1);
    layout->addWidget(GroupBox2);

    AddOkCancelRow(this, layout, OKBtn, CancelBtn);

    connect(NoRotation, &QRadioButton::clicked, this, &TTransRotDlg1::NoRotationClick);
    connect(SetAzButton, &QRadioButton::clicked, this, &TTransRotDlg1::SetAzButtonClick);
    connect(SetRotAngButton, &QRadioButton::clicked, this, &TTransRotDlg1::SetRotAngButtonClick);
    connect(OKBtn, &QPushButton::clicked, this, &TTransRotDlg1::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    NoRotationClick();
}

int TTransRotDlg1::Execute()
{
    FormShow();
    setResult(QDialog::Rejected);
    return Dialogs().ShowModal(*this);
}

void TTransRotDlg1::FormShow()
{
    const QString select = QLatin1String(SelectPointText);
    ComboBox1->setEditText(select);
    fromPointComboBox->setEditText(select);
    toPointComboBox->setEditText(select);
}

void TTransRotDlg1::NoRotationClick()
{
    fromPointComboBox->setEnabled(false);
    toPointComboBox->setEnabled(false);
    AzimuthEdit->setEnabled(false);
    RotEdit->setEnabled(false);
}

void TTransRotDlg1::SetAzButtonClick()
{
    fromPointComboBox->setEnabled(true);
    toPointComboBox->setEnabled(true);
    AzimuthEdit->setEnabled(true);
    RotEdit->setEnabled(false);
}

void TTransRotDlg1::SetRotAngButtonClick()
{
    fromPointComboBox->setEnabled(false);
    toPointComboBox->setEnabled(false);
    AzimuthEdit->setEnabled(false);
    RotEdit->setEnabled(true);
}

TransRotEntries TTransRotDlg1::Entries() const
{
    TransRotEntries entries;
    entries.baseText = IdText(ComboBox1);
    entries.northText = NumberText(NEdit);
    entries.eastText = NumberText(EEdit);
    entries.elevText = NumberText(ElevEdit);
    entries.scaleText = NumberText(ScaleEdit);
    entries.rotation = SetRotAngButton->isChecked() ? RotationKind::ByAngle
                       : SetAzButton->isChecked()   ? RotationKind::ByAzimuth
                                                    : RotationKind::None;
    entries.rotText = NumberText(RotEdit);
    entries.azimuthText = NumberText(AzimuthEdit);
    entries.fromText = IdText(fromPointComboBox);
    entries.toText = IdText(toPointComboBox);
    return entries;
}

void TTransRotDlg1::OKBtnClick()
{
    TextLines ids;
    ids.reserve(static_cast<std::size_t>(ComboBox1->count()));
    for (int i = 0; i < ComboBox1->count(); ++i)
        ids.push_back(ComboBox1->itemText(i).toLatin1().toStdString());
    if (CheckTransRotEntries(Entries(), ids, ReadLocaleNumber, results))
        accept();
}

// ---------------------------------------------------------------- the command

void TCrdChildWin::TranslationRotation1Click()
{
    if (RebuildPointList(PointList, Lines()) != 0 || PointList.empty())
        return;
    TTransRotDlg1& dialog = TransRotDlg1(this);
    TextLines idLines;
    GetPointIds(PointList, idLines);
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(idLines.size()));
    for (const std::string& id : idLines)
        ids.append(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())));
    SetPointEntries(*dialog.ComboBox1, ids);
    SetPointEntries(*dialog.fromPointComboBox, ids);
    SetPointEntries(*dialog.toPointComboBox, ids);

    dialog.FormShow();
    // Points picked in the plot: the first is the base and the start of the
    // line whose azimuth is set, the second its end.
    if (Plot && !Plot->PickedId(0).isEmpty()) {
        dialog.ComboBox1->setEditText(Plot->PickedId(0));
        dialog.fromPointComboBox->setEditText(Plot->PickedId(0));
        if (!Plot->PickedId(1).isEmpty())
            dialog.toPointComboBox->setEditText(Plot->PickedId(1));
    }
    dialog.setResult(QDialog::Rejected);
    if (Dialogs().ShowModal(dialog) != QDialog::Accepted)
        return;
    if (TransformPoints(PointList, MakeTransformParameters(dialog.Entries(), dialog.results))) {
        TextLines lines;
        WritePointsBack(PointList, lines);
        ReplaceLines(lines);
    }
}
