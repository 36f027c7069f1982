// The translation, rotation and scaling of every point of a coordinate
// window about a base point: its entries, their checks and the numbers they
// give. Numbers are typed with the user's decimal separator.
#pragma once

#include "coords/CrdCommands.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TTransRotDlg1 : public QDialog {
    Q_OBJECT
public:
    explicit TTransRotDlg1(QWidget* parent = nullptr);

    // FormShow, then the dialog modally. QDialog::Accepted after an OK
    // whose checks all passed.
    int Execute();

    // The entries as the checks and the transformation take them.
    TransRotEntries Entries() const;

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* NEdit = nullptr;
    QLineEdit* EEdit = nullptr;
    QLineEdit* ElevEdit = nullptr;
    QLineEdit* ScaleEdit = nullptr;
    QLabel* Label10 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* NoRotation = nullptr;
    QRadioButton* SetAzButton = nullptr;
    QComboBox* fromPointComboBox = nullptr;
    QComboBox* toPointComboBox = nullptr;
    QLineEdit* AzimuthEdit = nullptr;
    QRadioButton* SetRotAngButton = nullptr;
    QLineEdit* RotEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // NullValue until an OK stores a number; kept from one use to the next.
    TransRotResults results;

public Q_SLOTS:
    void FormShow();
    void NoRotationClick();
    void SetAzButtonClick();
    void SetRotAngButtonClick();
    void OKBtnClick();
};

// Reads a number typed with the user's decimal separator (the default
// QLocale): blanks around it and an exponent are accepted, thousands
// separators are not.
bool ReadLocaleNumber(const std::string& utf8Text, double& value);

// The translation dialog of the main window that `near` belongs to.
TTransRotDlg1& TransRotDlg1(QWidget* near);
