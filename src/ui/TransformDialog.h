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

class TransformDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransformDialog(QWidget* parent = nullptr);

    // prepare(), then the dialog modally. QDialog::Accepted after an OK
    // whose checks all passed.
    int execute();

    // The entries as the checks and the transformation take them.
    TransRotEntries entries() const;

    QComboBox* basePointBox() const { return basePointBox_; }
    QLineEdit* northingEdit() const { return northingEdit_; }
    QLineEdit* eastingEdit() const { return eastingEdit_; }
    QLineEdit* elevationEdit() const { return elevationEdit_; }
    QLineEdit* scaleEdit() const { return scaleEdit_; }
    QRadioButton* noRotationButton() const { return noRotationButton_; }
    QRadioButton* azimuthRotationButton() const { return azimuthRotationButton_; }
    QComboBox* fromPointBox() const { return fromPointBox_; }
    QComboBox* toPointBox() const { return toPointBox_; }
    QLineEdit* azimuthEdit() const { return azimuthEdit_; }
    QRadioButton* angleRotationButton() const { return angleRotationButton_; }
    QLineEdit* rotationAngleEdit() const { return rotationAngleEdit_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // NullValue until an OK stores a number; kept from one use to the next.
    TransRotResults results;

public Q_SLOTS:
    void prepare();
    void chooseNoRotation();
    void chooseAzimuthRotation();
    void chooseAngleRotation();
    void checkAndAccept();

private:
    QLabel* basePointLabel_ = nullptr;
    QComboBox* basePointBox_ = nullptr;
    QGroupBox* newValuesGroup_ = nullptr;
    QLineEdit* northingEdit_ = nullptr;
    QLineEdit* eastingEdit_ = nullptr;
    QLineEdit* elevationEdit_ = nullptr;
    QLineEdit* scaleEdit_ = nullptr;
    QLabel* blankFieldsNote_ = nullptr;
    QGroupBox* rotationGroup_ = nullptr;
    QRadioButton* noRotationButton_ = nullptr;
    QRadioButton* azimuthRotationButton_ = nullptr;
    QComboBox* fromPointBox_ = nullptr;
    QComboBox* toPointBox_ = nullptr;
    QLineEdit* azimuthEdit_ = nullptr;
    QRadioButton* angleRotationButton_ = nullptr;
    QLineEdit* rotationAngleEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Reads a number typed with the user's decimal separator (the default
// QLocale): blanks around it and an exponent are accepted, thousands
// separators are not.
bool readLocaleNumber(const std::string& utf8Text, double& value);

// The translation dialog of the main window that `near` belongs to.
TransformDialog& transformDialog(QWidget* near);
