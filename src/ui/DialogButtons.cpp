/*
 * Builds the button row that dialogs share, and sets a transfer's status label and progress bar
 * together.
 */
#include "DialogButtons.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include <algorithm>

void addOkCancelRow(QWidget* dialog, QBoxLayout* layout, QPushButton*& okBtn, QPushButton*& cancelBtn)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okBtn = new QPushButton(QStringLiteral("OK"), dialog);
    okBtn->setObjectName(QStringLiteral("okButton"));
    okBtn->setDefault(true);
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    // An auto-default button takes Enter while it has the focus; with this off, Enter stays with
    // OK.
    cancelBtn->setAutoDefault(false);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    layout->addLayout(buttons);
}

void showStatusAndProgress(QLabel* label, QProgressBar* bar, const QString& status, int maximum, int position)
{
    label->setText(status);
    const int top = std::max(maximum, 1);
    bar->setRange(0, top);
    // QProgressBar ignores a value outside its range, so position 12 of 10 is shown as 10 instead
    // of leaving the old value standing.
    bar->setValue(std::clamp(position, 0, top));
}
