/*
 * Makes the editable point-id boxes and the modal dialog that asks for one point. makePointBox()
 * sets a box up, setPointEntries() fills it, and isOneOfEntries() judges what was typed. The
 * dialog does not fill its own box: entries have to be put in through pointBox(). Each execute()
 * clears the typed text but keeps the entries, and OK closes the dialog only through
 * acceptPoint().
 */
#include "ClosestSortDialog.h"

#include "DialogButtons.h"
#include "OwnedDialog.h"
#include "UiDialogs.h"

#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

QComboBox* makePointBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // Otherwise Return would add the typed text to the entries, and isOneOfEntries() would then
    // accept it.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(16);
    // A hint, not text: typing 105 gives 105, not "<Select Point>105".
    box->lineEdit()->setPlaceholderText(QLatin1String(SelectPointText));
    // The width comes from the 16 characters set above, not from measuring the entries.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A list model takes a million ids at once; items added one by one
    // would not.
    box->setModel(new QStringListModel(box));
    // With a case-sensitive completer, Return never swaps a typed "p1" for
    // the entry "P1": the ids' case is the user's to type.
    box->completer()->setCaseSensitivity(Qt::CaseSensitive);
    box->completer()->setModel(box->model());
    return box;
}

void setPointEntries(QComboBox& box, const QStringList& ids)
{
    // The other branch serves a box whose model is not the one makePointBox() gives.
    auto* model = qobject_cast<QStringListModel*>(box.model());
    if (model)
        model->setStringList(ids);
    else {
        box.clear();
        box.addItems(ids);
    }
}

void clearPointBox(QComboBox& box) { box.setEditText(QString()); }

bool isOneOfEntries(const QComboBox& box)
{
    // MatchFixedString ignores case, so "p1" passes for the entry "P1" while the box still reads
    // "p1". Empty text passes only if an id is itself empty.
    return box.findText(box.currentText(), Qt::MatchFixedString) >= 0;
}

ClosestSortDialog& closestSortDialog(QWidget* near) { return ownedDialog<ClosestSortDialog>(near); }

ClosestSortDialog::ClosestSortDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("closestSortDialog"));
    setWindowTitle(QStringLiteral("Closest Sort"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    pointFrame_ = new QFrame(this);
    pointFrame_->setObjectName(QStringLiteral("pointFrame"));
    pointFrame_->setFrameShape(QFrame::StyledPanel);
    auto* framed = new QVBoxLayout(pointFrame_);
    promptLabel_ = new QLabel(QStringLiteral("Select point to sort closest to"), pointFrame_);
    promptLabel_->setObjectName(QStringLiteral("promptLabel"));
    pointBox_ = makePointBox("pointBox", pointFrame_);
    framed->addWidget(promptLabel_);
    framed->addWidget(pointBox_);
    layout->addWidget(pointFrame_);

    addOkCancelRow(this, layout, okButton_, cancelButton_);

    connect(okButton_, &QPushButton::clicked, this, &ClosestSortDialog::acceptPoint);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

int ClosestSortDialog::execute()
{
    prepare();
    // Drops a result left by an earlier run.
    setResult(QDialog::Rejected);
    return dialogs().showModal(*this);
}

void ClosestSortDialog::prepare() { clearPointBox(*pointBox_); }

// On a mismatch the dialog stays open, so the id can be corrected.
void ClosestSortDialog::acceptPoint()
{
    if (isOneOfEntries(*pointBox_))
        accept();
    else
        showErrorBox(this, QStringLiteral("Invalid Point ID"));
}
