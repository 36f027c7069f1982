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

// A framed group of radio buttons laid out in columns. `ItemIndex` is -1
// while none is selected; SetItemIndex selects without reporting a click, so
// that loading the controls never acts like the user's choice.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    int ItemIndex() const;
    void SetItemIndex(int index);
    QAbstractButton* Item(int index) const;
    int Count() const;

Q_SIGNALS:
    // The user picked an item.
    void Click(int index);

private:
    QButtonGroup* buttons_ = nullptr;
};

class TCrdFileFormatDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCrdFileFormatDlg(QWidget* parent = nullptr);

    // FormShow, then the dialog modally. QDialog::Accepted after OK.
    int Execute();

    // The layout being edited; read by the import and export after OK.
    CrdFileFormat format;
    SurveyPoint samplePoint;
    SurveyPoint sampleNullPoint;

    TRadioGroup* FileType = nullptr;
    QGroupBox* FixWidthGroup = nullptr;
    QLineEdit* PointIDWidth = nullptr;
    QLineEdit* NWidth = nullptr;
    QLineEdit* EWidth = nullptr;
    QLineEdit* ElevWidth = nullptr;
    QLineEdit* DescWidth = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* NEprec = nullptr;
    QLineEdit* ElevPrec = nullptr;
    TRadioGroup* StringDelim = nullptr;
    TRadioGroup* NullElev = nullptr;
    QLineEdit* NullElevOther = nullptr;
    QGroupBox* Order = nullptr;
    QPushButton* PointID = nullptr;
    QPushButton* Northing = nullptr;
    QPushButton* Easting = nullptr;
    QPushButton* Elevation = nullptr;
    QPushButton* Description = nullptr;
    QPushButton* Ignore = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLineEdit* OrderEdit1 = nullptr;
    QLineEdit* SampleFormat = nullptr;
    QLineEdit* SampleFormatNullEl = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public Q_SLOTS:
    void FormShow();
    void FileTypeClick();
    void StringDelimClick();
    void NullElevClick();
    void NullElevOtherExit();
    void PointIDWidthExit();
    void NWidthExit();
    void EWidthExit();
    void ElevWidthExit();
    void DescWidthExit();
    void NEprecChange();
    void ElevPrecChange();
    void PointIDClick();
    void NorthingClick();
    void EastingClick();
    void ElevationClick();
    void DescriptionClick();
    void IgnoreClick();
    void BackSpaceClick();
    void OKBtnClick();
    void CancelBtnClick();

private:
    // Sets every control from `format`; never changes `format`.
    void LoadControls();
    // The order text and the two sample lines from `format`.
    void RefreshSamples();
    void AppendOrder(char letter);
};

// The sample lines, read with the coordinate file's own layout.
inline constexpr char SampleLine[] = "STA1,12345.987654321,15432.123456789,0,PK NAIL";
inline constexpr char SampleNullLine[] = "IRS,5234.873445675,6436.345634567,,PLS1234";

// The order as the dialog shows it: "[PointID][N][E][EL][Desc]" for "PNEZD";
// "[I]" for an ignored field, nothing for any other letter.
QString OrderTokens(const std::string& order);

// The stored layout: each of the eleven values that is present in the
// settings replaces its field; the others are left as they are.
void ReadStoredLayout(CrdFileFormat& layout);
// False when the settings could not be written.
bool WriteStoredLayout(const CrdFileFormat& layout);

// The format dialog of the main window that `near` belongs to.
TCrdFileFormatDlg& CrdFileFormatDlg(QWidget* near);
