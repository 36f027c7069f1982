// The layout of a coordinate interchange file, as the user sees and fixes
// it before an import or export. For an import the dialog shows the chosen
// file itself (its first lines, numbered, header lines greyed) and below it
// the points the layout being edited reads from them, with every line that
// cannot be read marked in both and its reason given; the detector fills
// the layout in when the dialog opens. For an export it shows the first
// lines of what will be written from the window's points. Every change of a
// control shows at once. The layout is kept for the rest of the run and
// stored in the settings when the dialog closes with OK.
#pragma once

#include "ImportPreview.h"
#include "coords/CrdDetect.h"
#include "coords/CrdFileFormat.h"
#include "coords/SurveyPoint.h"

#include <QDialog>
#include <QGroupBox>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableView;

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
    // Places `widget` in the grid beside the items.
    void addBeside(QWidget* widget, int row, int column);

Q_SIGNALS:
    // The user picked an item.
    void itemClicked(int index);

private:
    QButtonGroup* buttons_ = nullptr;
};

class CoordinateFormatDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Import, Export };

    explicit CoordinateFormatDialog(QWidget* parent = nullptr);

    // The next showing is an import of the file at `path`, whose lines are
    // `lines` (the whole file): its first lines are shown and guessed from.
    void setImportFile(const QString& path, const TextLines& lines);
    // Called by OK in an import; the dialog closes only when it returns
    // true (it has shown why otherwise). None: OK always closes.
    void setImporter(std::function<bool()> importer);
    // The next showing is an export of `points` (nullptr: none), which the
    // caller keeps alive while the dialog is shown; `name` is their window's.
    void setExportPoints(const CCrdEngine* points, const QString& name = QString());
    Mode mode() const { return mode_; }

    // prepare(), then the dialog modally. QDialog::Accepted after OK.
    int execute();

    // The layout being edited; read by the import and export after OK.
    CrdFileFormat format;
    // What an import does beyond the layout.
    int skipLines = 0;
    bool keepGoing = false;
    // skipLines and keepGoing, with the dialog's words for the header hint.
    PointReadOptions readOptions() const;

    // The detector's guess for the import's file, made when the dialog was
    // prepared or Detect was last pressed.
    const CrdLayoutGuess& guess() const { return guess_; }
    // What the import preview read.
    const PointPreview& preview() const { return preview_; }
    // Why OK cannot be pressed, or empty.
    QString problem() const;

    RadioGroup* fileTypeGroup() const { return fileTypeGroup_; }
    QLineEdit* otherDelimiterEdit() const { return otherDelimiterEdit_; }
    QGroupBox* fixedWidthGroup() const { return fixedWidthGroup_; }
    QLineEdit* pointIdWidthEdit() const { return pointIdWidthEdit_; }
    QLineEdit* northingWidthEdit() const { return northingWidthEdit_; }
    QLineEdit* eastingWidthEdit() const { return eastingWidthEdit_; }
    QLineEdit* elevationWidthEdit() const { return elevationWidthEdit_; }
    QLineEdit* descriptionWidthEdit() const { return descriptionWidthEdit_; }
    QLineEdit* northEastPrecisionEdit() const { return northEastPrecisionEdit_; }
    QLineEdit* elevationPrecisionEdit() const { return elevationPrecisionEdit_; }
    RadioGroup* textDelimiterGroup() const { return textDelimiterGroup_; }
    QCheckBox* optionalQuotesBox() const { return optionalQuotesBox_; }
    RadioGroup* nullElevationGroup() const { return nullElevationGroup_; }
    QLineEdit* nullElevationOtherEdit() const { return nullElevationOtherEdit_; }
    QPushButton* pointIdButton() const { return pointIdButton_; }
    QPushButton* northingButton() const { return northingButton_; }
    QPushButton* eastingButton() const { return eastingButton_; }
    QPushButton* elevationButton() const { return elevationButton_; }
    QPushButton* descriptionButton() const { return descriptionButton_; }
    QPushButton* ignoreButton() const { return ignoreButton_; }
    QPushButton* skipFieldButton() const { return skipFieldButton_; }
    QPushButton* backSpaceButton() const { return backSpaceButton_; }
    QLineEdit* orderView() const { return orderView_; }
    QSpinBox* skipLinesBox() const { return skipLinesBox_; }
    QCheckBox* numberPointsBox() const { return numberPointsBox_; }
    QLineEdit* numberFromEdit() const { return numberFromEdit_; }
    QCheckBox* keepGoingBox() const { return keepGoingBox_; }
    QCheckBox* keepZerosBox() const { return keepZerosBox_; }
    RadioGroup* lineEndGroup() const { return lineEndGroup_; }
    QPushButton* detectButton() const { return detectButton_; }
    QLabel* detectLabel() const { return detectLabel_; }
    QLabel* problemLabel() const { return problemLabel_; }
    QLabel* summaryLabel() const { return summaryLabel_; }
    QGroupBox* fileGroup() const { return fileGroup_; }
    QTableView* fileView() const { return fileView_; }
    FileLinesModel* fileModel() const { return fileModel_; }
    QGroupBox* pointsGroup() const { return pointsGroup_; }
    QTableView* pointTable() const { return pointTable_; }
    PreviewPointsModel* pointModel() const { return pointModel_; }
    QGroupBox* exportGroup() const { return exportGroup_; }
    QTableView* exportView() const { return exportView_; }
    FileLinesModel* exportModel() const { return exportModel_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

public Q_SLOTS:
    // The stored values over `format`, the detector's guess for an import,
    // then the controls and the preview.
    void prepare();
    // The detector's layout for the import's file, in the controls.
    void detectLayout();
    void chooseFileType();
    void otherDelimiterEntered();
    void chooseTextDelimiter();
    void optionalQuotesChanged();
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
    void appendSkippedField();
    void removeLastField();
    void skipLinesChanged();
    void numberPointsChanged();
    void keepGoingChanged();
    void keepZerosChanged();
    void chooseLineEnd();
    void acceptLayout();
    void cancelEntries();
    // Line `line` of the file (1-based) selected and in view in both views,
    // with `reason` below them.
    void showFileLine(int line, const QString& reason);

private:
    // Sets every control from `format` and the options; never changes them.
    void loadControls();
    // The order text, the enabled controls, the preview and the problem,
    // from `format`.
    void refresh();
    void refreshImportPreview();
    void refreshExportPreview();
    void appendOrder(char letter);
    void applyGuess();
    void showMode();
    QWidget* buildControls();
    QWidget* buildPreview();

    Mode mode_ = Mode::Export;
    QString fileName_;
    std::size_t fileLineCount_ = 0;
    // The file's first lines: as many as the detector looks at.
    TextLines sampleLines_;
    TextLineViews shownLines_;
    const CCrdEngine* exportPoints_ = nullptr;
    QString exportName_;
    std::function<bool()> importer_;
    CrdLayoutGuess guess_;
    PointPreview preview_;

    RadioGroup* fileTypeGroup_ = nullptr;
    QLineEdit* otherDelimiterEdit_ = nullptr;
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
    QCheckBox* optionalQuotesBox_ = nullptr;
    RadioGroup* nullElevationGroup_ = nullptr;
    QLineEdit* nullElevationOtherEdit_ = nullptr;
    QGroupBox* orderGroup_ = nullptr;
    QPushButton* pointIdButton_ = nullptr;
    QPushButton* northingButton_ = nullptr;
    QPushButton* eastingButton_ = nullptr;
    QPushButton* elevationButton_ = nullptr;
    QPushButton* descriptionButton_ = nullptr;
    QPushButton* ignoreButton_ = nullptr;
    QPushButton* skipFieldButton_ = nullptr;
    QPushButton* backSpaceButton_ = nullptr;
    QLineEdit* orderView_ = nullptr;
    QGroupBox* readingGroup_ = nullptr;
    QSpinBox* skipLinesBox_ = nullptr;
    QCheckBox* numberPointsBox_ = nullptr;
    QLineEdit* numberFromEdit_ = nullptr;
    QCheckBox* keepGoingBox_ = nullptr;
    QGroupBox* writingGroup_ = nullptr;
    QCheckBox* keepZerosBox_ = nullptr;
    RadioGroup* lineEndGroup_ = nullptr;
    QWidget* detectRow_ = nullptr;
    QPushButton* detectButton_ = nullptr;
    QLabel* detectLabel_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QSplitter* importSplitter_ = nullptr;
    QGroupBox* fileGroup_ = nullptr;
    QTableView* fileView_ = nullptr;
    FileLinesModel* fileModel_ = nullptr;
    QGroupBox* pointsGroup_ = nullptr;
    QTableView* pointTable_ = nullptr;
    PreviewPointsModel* pointModel_ = nullptr;
    QGroupBox* exportGroup_ = nullptr;
    QTableView* exportView_ = nullptr;
    FileLinesModel* exportModel_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// The order as the dialog shows it: "[PointID][N][E][EL][Desc]" for "PNEZD";
// "[I]" for an ignored character, "[X]" for a field passed over, nothing for
// any other letter.
QString orderTokens(const std::string& order);

// The stored layout: each of the eleven values of the format dialog that is
// present in the settings replaces its field, and so do the values stored
// beside them for the newer fields ("OptionalQuotes", "NumberFrom",
// "KeepZeros", "LineEnd"); the others are left as they are.
void readStoredLayout(CrdFileFormat& layout);
// False when the settings could not be written.
bool writeStoredLayout(const CrdFileFormat& layout);
// What an import does beyond its layout: "SkipLines" and "KeepGoing".
void readStoredReading(int& skipLines, bool& keepGoing);
bool writeStoredReading(int skipLines, bool keepGoing);

// The format dialog of the main window that `near` belongs to.
CoordinateFormatDialog& coordinateFormatDialog(QWidget* near);
