// The layout of a coordinate interchange file as the user describes it
// before an import or export: file type, text delimiter, null-elevation
// text, column widths, decimals and field order, with two sample points
// shown live in that layout. The layout is kept for the rest of the run and
// stored in the settings when the dialog closes with OK.
#pragma once

#include "coords/CrdFileFormat.h"
#include "coords/SurveyPoint.h"

#include <QDialog>
#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPushButton;

// A framed group of radio buttons laid out in columns. `selectedIndex` is -1
// while none is selected; setSelectedIndex selects without reporting a click, so
// that loading the controls never acts like the user's choice.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    int selectedIndex() const;
    void setSelectedIndex(int index);
    QAbstractButton* itemButton(int index) const;
    int count() const;

Q_SIGNALS:
    // The user picked an item.
    void itemClicked(int index);

private:
    QButtonGroup* buttons_ = nullptr;
};

class CoordinateFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit CoordinateFormatDialog(QWidget* parent = nullptr);

    // prepare(), then the dialog modally. QDialog::Accepted after OK.
    int execute();

    // The layout being edited; read by the import and export after OK.
    CrdFileFormat format;
    SurveyPoint samplePoint;
    SurveyPoint sampleNullPoint;

    RadioGroup* fileTypeGroup() const { return fileTypeGroup_; }
    QLineEdit* pointIdWidthEdit() const { return pointIdWidthEdit_; }
    QLineEdit* northingWidthEdit() const { return northingWidthEdit_; }
    QLineEdit* eastingWidthEdit() const { return eastingWidthEdit_; }
    QLineEdit* elevationWidthEdit() const { return elevationWidthEdit_; }
    QLineEdit* descriptionWidthEdit() const { return descriptionWidthEdit_; }
    QLineEdit* northEastPrecisionEdit() const { return northEastPrecisionEdit_; }
    QLineEdit* elevationPrecisionEdit() const { return elevationPrecisionEdit_; }
    RadioGroup* textDelimiterGroup() const { return textDelimiterGroup_; }
    RadioGroup* nullElevationGroup() const { return nullElevationGroup_; }
    QLineEdit* nullElevationOtherEdit() const { return nullElevationOtherEdit_; }
    QPushButton* pointIdButton() const { return pointIdButton_; }
    QPushButton* northingButton() const { return northingButton_; }
    QPushButton* eastingButton() const { return eastingButton_; }
    QPushButton* elevationButton() const { return elevationButton_; }
    QPushButton* descriptionButton() const { return descriptionButton_; }
    QPushButton* ignoreButton() const { return ignoreButton_; }
    QPushButton* backSpaceButton() const { return backSpaceButton_; }
    QLineEdit* orderView() const { return orderView_; }
    QLineEdit* sampleView() const { return sampleView_; }
    QLineEdit* sampleNullElevationView() const { return sampleNullElevationView_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

public Q_SLOTS:
    void prepare();
    void chooseFileType();
    void chooseTextDelimiter();
    void chooseNullElevation();
    void nullElevationTextEntered();
    void pointIdWidthEntered();
    void northingWidthEntered();
    void eastingWidthEntered();
    void elevationWidthEntered();
    void descriptionWidthEntered();
    void northEastPrecisionChanged();
    void elevationPrecisionChanged();
    void appendPointId();
    void appendNorthing();
    void appendEasting();
    void appendElevation();
    void appendDescription();
    void appendIgnored();
    void removeLastField();
    void acceptLayout();
    void cancelEntries();

private:
    // Sets every control from `format`; never changes `format`.
    void loadControls();
    // The order text and the two sample lines from `format`.
    void refreshSamples();
    void appendOrder(char letter);
    RadioGroup* fileTypeGroup_ = nullptr;
    QGroupBox* fixedWidthGroup_ = nullptr;
    QLineEdit* pointIdWidthEdit_ = nullptr;
    QLineEdit* northingWidthEdit_ = nullptr;
    QLineEdit* eastingWidthEdit_ = nullptr;
    QLineEdit* elevationWidthEdit_ = nullptr;
    QLineEdit* descriptionWidthEdit_ = nullptr;
    QGroupBox* precisionGroup_ = nullptr;
    QLineEdit* northEastPrecisionEdit_ = nullptr;
    QLineEdit* elevationPrecisionEdit_ = nullptr;
    RadioGroup* textDelimiterGroup_ = nullptr;
    RadioGroup* nullElevationGroup_ = nullptr;
    QLineEdit* nullElevationOtherEdit_ = nullptr;
    QGroupBox* orderGroup_ = nullptr;
    QPushButton* pointIdButton_ = nullptr;
    QPushButton* northingButton_ = nullptr;
    QPushButton* eastingButton_ = nullptr;
    QPushButton* elevationButton_ = nullptr;
    QPushButton* descriptionButton_ = nullptr;
    QPushButton* ignoreButton_ = nullptr;
    QPushButton* backSpaceButton_ = nullptr;
    QLineEdit* orderView_ = nullptr;
    QLineEdit* sampleView_ = nullptr;
    QLineEdit* sampleNullElevationView_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// The sample lines, read with the coordinate file's own layout.
inline constexpr char SampleLine[] = "STA1,12345.987654321,15432.123456789,0,PK NAIL";
inline constexpr char SampleNullLine[] = "IRS,5234.873445675,6436.345634567,,PLS1234";

// The order as the dialog shows it: "[PointID][N][E][EL][Desc]" for "PNEZD";
// "[I]" for an ignored field, nothing for any other letter.
QString orderTokens(const std::string& order);

// The stored layout: each of the eleven values that is present in the
// settings replaces its field; the others are left as they are.
void readStoredLayout(CrdFileFormat& layout);
// False when the settings could not be written.
bool writeStoredLayout(const CrdFileFormat& layout);

// The format dialog of the main window that `near` belongs to.
CoordinateFormatDialog& coordinateFormatDialog(QWidget* near);
