/*
 * Builds the whole About box in its constructor: a sunken panel with the icon beside three lines
 * of text, and an OK button below that accepts the dialog.
 */
#include "AboutDialog.h"

#include "AppIcon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About"));
    // This call replaces the whole set of flags, so Qt::Dialog has to be named again beside the
    // hints.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    iconLabel_ = new QLabel(panel);
    iconLabel_->setObjectName(QStringLiteral("iconLabel"));
    // 64 is the size at which appIconPixmap scales by 64 / 64.0 = 1, so the shapes are drawn at
    // their own coordinates.
    iconLabel_->setPixmap(appIconPixmap(64));

    // A label without a buddy shows an ampersand as it stands.
    productNameLabel_ = new QLabel(QStringLiteral("Tessal T&C"), panel);
    productNameLabel_->setObjectName(QStringLiteral("productNameLabel"));
    QFont nameFont(QStringLiteral("Arial"));
    nameFont.setPixelSize(19);
    nameFont.setBold(true);
    nameFont.setItalic(true);
    productNameLabel_->setFont(nameFont);

    versionLabel_ = new QLabel(QStringLiteral("Version 1.13"), panel);
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    commentsLabel_ = new QLabel(QStringLiteral("Transfer & Conversion Software"), panel);
    commentsLabel_->setObjectName(QStringLiteral("commentsLabel"));

    // Made without a parent: addLayout() below hands it to panelLayout, which owns it from then
    // on.
    auto* texts = new QVBoxLayout;
    texts->addWidget(productNameLabel_);
    texts->addWidget(versionLabel_);
    texts->addWidget(commentsLabel_);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(iconLabel_, 0, Qt::AlignTop);
    panelLayout->addSpacing(12);
    panelLayout->addLayout(texts);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(okButton_, 0, Qt::AlignHCenter);
    // The window keeps to the layout's size hint, so it follows the length of the texts and cannot
    // be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
