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

QComboBox* MakePointBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(16);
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

void SetPointEntries(QComboBox& box, const QStringList& ids)
{
    auto* model = qobject_cast<QStringListModel*>(box.model());
    if (model)
        model->setStringList(ids);
    else {
        box.clear();
        box.addItems(ids);
    }
}

bool IsOneOfEntries(const QComboBox& box)
{
    return box.findText(box.currentText(), Qt::MatchFixedString) >= 0;
}

TCloseSortDlg1& CloseSortDlg1(QWidget* near) { return OwnedDialog<TCloseSortDlg1>(near); }

TCloseSortDlg1::TCloseSortDlg1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CloseSortDlg1"));
    setWindowTitle(QStringLiteral("Closest Sort"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    auto* framed = new QVBoxLayout(Bevel1);
    Label1 = new QLabel(QStringLiteral("Select point to sort closest to"), Bevel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = MakePointBox("ComboBox1", Bevel1);
    framed->addWidget(Label1);
    framed->addWidget(ComboBox1);
    layout->addWidget(Bevel1);

    AddOkCancelRow(this, layout, OKBtn, CancelBtn);

    connect(OKBtn, &QPushButton::clicked, this, &TCloseSortDlg1::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int TCloseSortDlg1::Execute()
{
    FormShow();
    setResult(QDialog::Rejected);
    return Dialogs().ShowModal(*this);
}

void TCloseSortDlg1::FormShow() { ComboBox1->setEditText(QLatin1String(SelectPointText)); }

void TCloseSortDlg1::OKBtnClick()
{
    if (IsOneOfEntries(*ComboBox1))
        accept();
    else
        ShowErrorBox(this, QStringLiteral("Invalid Point ID"));
}
