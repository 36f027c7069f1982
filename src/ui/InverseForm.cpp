#include "InverseForm.h"

#include "ClosestSortDialog.h"
#include "CoordinateWindow.h"
#include "PlotView.h"
#include "OwnedDialog.h"
#include "UiDialogs.h"
#include "coords/Cogo.h"
#include "coords/CrdCommands.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QString Latin(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* ResultLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 16);
    return label;
}

QLabel* Caption(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QStringList IdList(const CCrdEngine& engine)
{
    TextLines ids;
    GetPointIds(engine, ids);
    QStringList list;
    list.reserve(static_cast<qsizetype>(ids.size()));
    for (const std::string& id : ids)
        list.append(Latin(id));
    return list;
}

} // namespace

TCogoForm& CogoForm(QWidget* near) { return OwnedDialog<TCogoForm>(near); }

TCogoForm::TCogoForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CogoForm"));
    setWindowTitle(QStringLiteral("Inverse"));
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(this);
    Label1 = Caption("Label1", QStringLiteral("Start"), this);
    Label2 = Caption("Label2", QStringLiteral("End"), this);
    StartBox = MakePointBox("StartBox", this);
    EndBox = MakePointBox("EndBox", this);
    Label3 = Caption("Label3", QStringLiteral("Azimuth (d.mmss)"), this);
    AzText = ResultLabel("AzText", this);
    Label4 = Caption("Label4", QStringLiteral("Horiz. Distance"), this);
    DistText = ResultLabel("DistText", this);
    Label5 = Caption("Label5", QStringLiteral("Vert. Distance"), this);
    VDistText = ResultLabel("VDistText", this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(StartBox, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(EndBox, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(AzText, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(DistText, 3, 1);
    grid->addWidget(Label5, 4, 0);
    grid->addWidget(VDistText, 4, 1);
    grid->setRowStretch(5, 1);

    connect(StartBox, &QComboBox::editTextChanged, this, &TCogoForm::StartBoxChange);
    connect(StartBox, &QComboBox::currentIndexChanged, this, &TCogoForm::StartBoxChange);
    connect(StartBox->lineEdit(), &QLineEdit::editingFinished, this, &TCogoForm::StartBoxExit);
    connect(EndBox, &QComboBox::editTextChanged, this, &TCogoForm::EndBoxChange);
    connect(EndBox, &QComboBox::currentIndexChanged, this, &TCogoForm::EndBoxChange);
    connect(EndBox->lineEdit(), &QLineEdit::editingFinished, this, &TCogoForm::EndBoxExit);
    Recompute();
}

int TCogoForm::Execute()
{
    FormShow();
    setResult(QDialog::Rejected);
    return Dialogs().ShowModal(*this);
}

void TCogoForm::FormShow() { Recompute(); }
void TCogoForm::StartBoxChange() { Recompute(); }
void TCogoForm::StartBoxExit() { Recompute(); }
void TCogoForm::EndBoxChange() { Recompute(); }
void TCogoForm::EndBoxExit() { Recompute(); }

void TCogoForm::Recompute()
{
    auto clear = [this] {
        AzText->clear();
        DistText->clear();
        VDistText->clear();
    };
    if (!engine || !IsOneOfEntries(*StartBox) || !IsOneOfEntries(*EndBox)) {
        clear();
        return;
    }
    const auto start = engine->FindPoint(StartBox->currentText().toLatin1().toStdString());
    const auto end = engine->FindPoint(EndBox->currentText().toLatin1().toStdString());
    // An entry matched only with the letters' case ignored names no point.
    if (start == engine->end() || end == engine->end()) {
        clear();
        return;
    }
    const InverseTexts texts = Inverse(*start, *end);
    AzText->setText(Latin(texts.azimuth));
    DistText->setText(Latin(texts.horizontalDistance));
    VDistText->setText(Latin(texts.verticalDistance));
}

// ---------------------------------------------------------------- the command

void TCrdChildWin::Inverse1Click()
{
    if (RebuildPointList(PointList, Lines()) != 0 || PointList.empty())
        return;
    TCogoForm& form = CogoForm(this);
    const QStringList ids = IdList(PointList);
    // The entries change under the boxes; what was typed or picked is set
    // again afterwards.
    const QString start = form.StartBox->currentText();
    const QString end = form.EndBox->currentText();
    form.engine = nullptr;
    SetPointEntries(*form.StartBox, ids);
    SetPointEntries(*form.EndBox, ids);
    form.StartBox->setEditText(start);
    form.EndBox->setEditText(end);
    // Points picked in the plot name the line to measure.
    if (Plot && !Plot->PickedId(0).isEmpty()) {
        form.StartBox->setEditText(Plot->PickedId(0));
        if (!Plot->PickedId(1).isEmpty())
            form.EndBox->setEditText(Plot->PickedId(1));
    }
    form.engine = &PointList;
    form.Execute();
    form.engine = nullptr;
}
