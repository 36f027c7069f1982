/*
 * Shows the azimuth and the horizontal and vertical distance between two points chosen by id.
 * Every change in either point box ends in recompute, which works from the boxes' current text and
 * keeps no result of its own. showInverse fills the boxes from the window's point list, lends the
 * form pointers to that list and its line numbers, runs it modally and takes the pointers back.
 */
#include "InverseForm.h"

#include "ClosestSortDialog.h"
#include "CoordinateWindow.h"
#include "PlotView.h"
#include "QtUserMessages.h"
#include "OwnedDialog.h"
#include "UiDialogs.h"
#include "coords/Cogo.h"
#include "coords/CrdCommands.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QString latin(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* resultLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for sixteen digits, measured after the bold font is set, so that the grid does not
    // shift as results appear and vanish.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 16);
    return label;
}

QLabel* captionLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Ids keep the order GetPointIds gives them and become Latin-1 text, which recompute turns back
// into the same bytes for its lookup.
QStringList idList(const CCrdEngine& engine)
{
    TextLines ids;
    GetPointIds(engine, ids);
    QStringList list;
    list.reserve(static_cast<qsizetype>(ids.size()));
    for (const std::string& id : ids)
        list.append(latin(id));
    return list;
}

} // namespace

InverseForm& inverseForm(QWidget* near) { return ownedDialog<InverseForm>(near); }

InverseForm::InverseForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("inverseForm"));
    setWindowTitle(QStringLiteral("Inverse"));
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(this);
    startCaption_ = captionLabel("startCaption", QStringLiteral("Start"), this);
    endCaption_ = captionLabel("endCaption", QStringLiteral("End"), this);
    startBox_ = makePointBox("startBox", this);
    endBox_ = makePointBox("endBox", this);
    azimuthCaption_ = captionLabel("azimuthCaption", QStringLiteral("Azimuth (d.mmss)"), this);
    azimuthLabel_ = resultLabel("azimuthLabel", this);
    horizontalDistanceCaption_ = captionLabel("horizontalDistanceCaption", QStringLiteral("Horiz. Distance"), this);
    horizontalDistanceLabel_ = resultLabel("horizontalDistanceLabel", this);
    verticalDistanceCaption_ = captionLabel("verticalDistanceCaption", QStringLiteral("Vert. Distance"), this);
    verticalDistanceLabel_ = resultLabel("verticalDistanceLabel", this);
    grid->addWidget(startCaption_, 0, 0);
    grid->addWidget(startBox_, 0, 1);
    grid->addWidget(endCaption_, 1, 0);
    grid->addWidget(endBox_, 1, 1);
    grid->addWidget(azimuthCaption_, 2, 0);
    grid->addWidget(azimuthLabel_, 2, 1);
    grid->addWidget(horizontalDistanceCaption_, 3, 0);
    grid->addWidget(horizontalDistanceLabel_, 3, 1);
    grid->addWidget(verticalDistanceCaption_, 4, 0);
    grid->addWidget(verticalDistanceLabel_, 4, 1);
    problemLabel_ = captionLabel("problemLabel", QString(), this);
    problemLabel_->setVisible(false);
    grid->addWidget(problemLabel_, 5, 0, 1, 2);
    // The empty row below the last widget takes the spare height, so enlarging the dialog does not
    // spread the other rows apart.
    grid->setRowStretch(6, 1);

    // A single pick may set off several of these signals. The repeats cost a little work but give
    // the same result, since recompute starts afresh each time.
    connect(startBox_, &QComboBox::editTextChanged, this, &InverseForm::startPointChanged);
    connect(startBox_, &QComboBox::currentIndexChanged, this, &InverseForm::startPointChanged);
    connect(startBox_->lineEdit(), &QLineEdit::editingFinished, this, &InverseForm::startPointEntered);
    connect(endBox_, &QComboBox::editTextChanged, this, &InverseForm::endPointChanged);
    connect(endBox_, &QComboBox::currentIndexChanged, this, &InverseForm::endPointChanged);
    connect(endBox_->lineEdit(), &QLineEdit::editingFinished, this, &InverseForm::endPointEntered);
    recompute();
}

int InverseForm::execute()
{
    // engine is a plain member, and setting it sends no signal, so the results have to be worked
    // out here before the form appears.
    prepare();
    setResult(QDialog::Rejected);
    return dialogs().showModal(*this);
}

void InverseForm::prepare() { recompute(); }
void InverseForm::startPointChanged() { recompute(); }
void InverseForm::startPointEntered() { recompute(); }
void InverseForm::endPointChanged() { recompute(); }
void InverseForm::endPointEntered() { recompute(); }

// Ends in one of three states: everything blank, the problem line alone, or the three results.
// Each path clears first, so values of an earlier pair never stay beside new input.
void InverseForm::recompute()
{
    auto clear = [this] {
        azimuthLabel_->clear();
        horizontalDistanceLabel_->clear();
        verticalDistanceLabel_->clear();
        problemLabel_->clear();
        problemLabel_->setVisible(false);
    };
    // A half-typed id is not an entry yet, so the results go blank until both boxes name listed
    // points.
    if (!engine || !isOneOfEntries(*startBox_) || !isOneOfEntries(*endBox_)) {
        clear();
        return;
    }
    const auto start = engine->FindPoint(startBox_->currentText().toLatin1().toStdString());
    const auto end = engine->FindPoint(endBox_->currentText().toLatin1().toStdString());
    // An entry matched only with the letters' case ignored names no point.
    if (start == engine->end() || end == engine->end()) {
        clear();
        return;
    }
    if (!InverseIsFinite(*start, *end)) {
        // Said in the form rather than in a box: the form recomputes at
        // every key typed in a point box.
        clear();
        const std::size_t endIndex = static_cast<std::size_t>(end - engine->begin());
        const std::string line = std::to_string(pointLines ? pointLines->LineOf(endIndex) : endIndex + 1);
        problemLabel_->setText(QtUserMessages::boxText("Error at line " + line + "\n\rValue out of range!"));
        problemLabel_->setVisible(true);
        return;
    }
    clear();
    const InverseTexts texts = Inverse(*start, *end);
    azimuthLabel_->setText(latin(texts.azimuth));
    horizontalDistanceLabel_->setText(latin(texts.horizontalDistance));
    verticalDistanceLabel_->setText(latin(texts.verticalDistance));
}

// ---------------------------------------------------------------- the command

void CoordinateWindow::showInverse()
{
    // Lives on this stack frame. The form may point to it only because execute() does not return
    // before the modal form is closed.
    PointLines pointLines;
    if (!rebuildPoints(&pointLines) || pointList.empty())
        return;
    InverseForm& form = inverseForm(this);
    const QStringList ids = idList(pointList);
    // The entries change under the boxes; what was typed or picked is set
    // again afterwards.
    const QString start = form.startBox()->currentText();
    const QString end = form.endBox()->currentText();
    // Refilling the boxes and restoring their text send change signals, each leading to recompute.
    // With no engine it just clears the labels instead of measuring between half-updated boxes.
    form.engine = nullptr;
    setPointEntries(*form.startBox(), ids);
    setPointEntries(*form.endBox(), ids);
    form.startBox()->setEditText(start);
    form.endBox()->setEditText(end);
    // Points picked in the plot name the line to measure.
    if (plotView_ && !plotView_->pickedId(0).isEmpty()) {
        // The first pick replaces the start point and the second, if there is one, the end point.
        // With a single pick the end box keeps its earlier text, so several lines can be measured
        // to the same point.
        form.startBox()->setEditText(plotView_->pickedId(0));
        if (!plotView_->pickedId(1).isEmpty())
            form.endBox()->setEditText(plotView_->pickedId(1));
    }
    // Set after the boxes have their final text; execute() then computes the first result from
    // them.
    form.engine = &pointList;
    form.pointLines = &pointLines;
    form.execute();
    // The form can outlive this call, so both pointers are dropped: a later change in its boxes
    // must not reach pointLines once it is gone.
    form.engine = nullptr;
    form.pointLines = nullptr;
}
