// The About box: product name, version and what the program is.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

private:
    QLabel* iconLabel_ = nullptr;
    QLabel* productNameLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* commentsLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};
