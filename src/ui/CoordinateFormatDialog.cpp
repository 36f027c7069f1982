/*
 * Lets the user choose how a coordinate text file is laid out, for reading one in or writing one
 * out, with a live preview beside the controls. A caller picks the mode with setImportFile or
 * setExportPoints and then runs execute, which loads the stored layout, lays a detected one over
 * it for an import, fills the controls and shows the dialog. From then on the edit handlers copy a
 * control into the shared format and call refresh, which checks the layout and redraws the
 * preview. OK runs the importer, if there is one, and stores the layout only after it has
 * succeeded.
 */
#include "CoordinateFormatDialog.h"

#include "DialogButtons.h"
#include "LineMessages.h"
#include "OwnedDialog.h"
#include "Settings.h"
#include "UiDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Passing the size keeps embedded zero bytes, and each Latin-1 byte becomes the character of the
// same code, so any byte in a layout string can be shown.
QString latin(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
// The way back from latin(). Characters outside Latin-1 do not survive it, so text typed in a box
// may lose them here.
std::string latin1Bytes(const QString& text) { return text.toLatin1().toStdString(); }

// The File Type items and the field delimiters they stand for; the last
// item, Other, takes the character typed beside it.
const char* const FileTypeDelimiters[] = {",", ";", "\t", " ", ""};
// Equal to the number of entries above, so loops that run below it stay inside the array. The
// radio items of the File Type group must keep the same order as the entries.
constexpr int OtherFileType = 5;
// Indexed by the items of the Text Delimiters group, in the same order.
const char* const TextDelimiters[] = {"", "\"", "'"};
const char* const NullTexts[] = {"", "0", "NULL"};
// Equal to the number of listed texts, so an index below it picks a text from the array and this
// one takes what is typed in the box.
constexpr int OtherNullText = 3;

// Point numbers as the command line takes them.
constexpr int NumberDigits = 15;

// The store is named in full here, so it does not depend on names set on the application object.
// QSettings cannot be copied; returning it works because the object is built directly in the
// caller's variable.
QSettings layoutStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                     QLatin1String(SettingsApplication));
}

// A missing key leaves the field alone, whereas a key stored with an empty text sets the field to
// empty. The two cases differ for delimiters, where empty is a real choice.
void readText(QSettings& store, const char* name, std::string& field)
{
    if (store.contains(QLatin1String(name)))
        field = latin1Bytes(store.value(QLatin1String(name)).toString());
}

// Reads through a 64-bit number so that a value too large for the field can be clamped instead of
// wrapping: 3000000000 becomes 2147483647.
void readInteger(QSettings& store, const char* name, std::int32_t& field)
{
    if (!store.contains(QLatin1String(name)))
        return;
    bool ok = false;
    const qlonglong number = store.value(QLatin1String(name)).toLongLong(&ok);
    // A value that is not a number is not a layout: the field keeps what it had.
    if (!ok)
        return;
    field = static_cast<std::int32_t>(std::clamp<qlonglong>(number, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

// A switch stored as true or false; anything else leaves it.
void readSwitch(QSettings& store, const char* name, bool& field)
{
    if (!store.contains(QLatin1String(name)))
        return;
    // Lower-casing first lets True or TRUE count as well.
    const QString text = store.value(QLatin1String(name)).toString().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        field = true;
    else if (text == QLatin1String("false") || text == QLatin1String("0"))
        field = false;
}

// The number in a digits-only box; an emptied box counts as 0.
std::int32_t boxNumber(const QLineEdit* box) { return box->text().toInt(); }

// The validator allows zero up to the given number of digits, so with 2 the user can type 0 to 99
// or leave the box empty. Empty has to be allowed, or the user could not clear the box to type a
// new number.
QLineEdit* digitsBox(const char* name, int digits, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), box));
    // Room for three digits more than can be typed, plus 12 pixels for the frame: a two-digit box
    // is at most five digits wide plus 12.
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 3) + 12);
    return box;
}

QFont fixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// A read-only table of lines: numbered rows of fixed-pitch text, one row a
// line, quick to refill.
QTableView* linesView(const char* name, QAbstractItemModel* model, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setFont(fixedFont());
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    // Fixed rows of one default height spare the view from measuring every line, which is what
    // keeps a refill quick.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->verticalHeader()->setFont(fixedFont());
    // The table has a single column that may be far wider than the view. Scrolling by item would
    // jump a whole column at once, so it goes by pixel.
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    return view;
}

// Wide enough for the longest line, so that long lines scroll rather than
// being cut off with an ellipsis.
void fitLines(QTableView* view, const FileLinesModel* model)
{
    // The view uses a fixed-pitch font, so the character count of the longest line times the width
    // of one digit gives its width. Two characters are added as slack: a longest line of 80
    // characters gives a column 82 digits wide.
    qsizetype longest = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        longest = std::max(longest, model->data(model->index(row, 0)).toString().size());
    const int width = view->fontMetrics().horizontalAdvance(QLatin1Char('0')) * static_cast<int>(longest + 2);
    view->horizontalHeader()->setMinimumSectionSize(0);
    // Short lines still get a column as wide as the view, so the selection bar runs across it.
    view->setColumnWidth(0, std::max(width, view->viewport()->width()));
}

// Used for messages that are shown as sentences. The text comes in by value, so the caller's
// string is not changed, and the empty check is needed because there is no first character to
// index.
QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The count is grouped as the user's locale does it; 1 gives "1 line", while 0 and the rest take
// the plural.
QString linesText(qsizetype count)
{
    return QLocale().toString(count) + (count == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
}

} // namespace

// ---------------------------------------------------------------- radio group

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    // Made with the group box as parent, the grid becomes its layout. addBeside relies on that
    // layout being a grid.
    auto* grid = new QGridLayout(this);
    // Items fill the grid row by row. With 3 columns, item 5 lands in row 1, column 2, which
    // leaves column 3 of that row free for a box beside it.
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The button id is the item's index, so the group's checked id can be used directly as an
        // index into the delimiter and text arrays.
        buttons_->addButton(button, i);
        grid->addWidget(button, i / columns, i % columns);
    }
    // idClicked follows clicks, not setChecked, so setSelectedIndex does not emit itemClicked and
    // loading the controls does not run the handlers.
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
}

// Gives -1 while no item is checked, so callers test the range before using it as an array index.
int RadioGroup::selectedIndex() const { return buttons_->checkedId(); }

// An index without a button is ignored and the selection stays. Checking one button unchecks the
// others, because the button group is exclusive.
void RadioGroup::setSelectedIndex(int index)
{
    if (QAbstractButton* button = buttons_->button(index))
        button->setChecked(true);
}

// Null for an index that has no button.
QAbstractButton* RadioGroup::itemButton(int index) const { return buttons_->button(index); }
int RadioGroup::count() const { return static_cast<int>(buttons_->buttons().size()); }

// The cast is unchecked and holds only while the constructor's grid is the layout of this box. The
// caller has to pass a cell that no radio button occupies.
void RadioGroup::addBeside(QWidget* widget, int row, int column)
{
    static_cast<QGridLayout*>(layout())->addWidget(widget, row, column);
}

// ---------------------------------------------------------------- stored layout

void readStoredLayout(CrdFileFormat& layout)
{
    // Keys missing from the store leave their fields as they came in, so the caller's values act
    // as defaults. The key names must match those in writeStoredLayout.
    QSettings store = layoutStore();
    readText(store, "Order", layout.Order);
    readText(store, "StringDelim", layout.StringDelim);
    readText(store, "DataDelim", layout.DataDelim);
    readText(store, "NullElevStrg", layout.NullElevStrg);
    readInteger(store, "Pwidth", layout.Pwidth);
    readInteger(store, "Nwidth", layout.Nwidth);
    readInteger(store, "Ewidth", layout.Ewidth);
    readInteger(store, "Zwidth", layout.Zwidth);
    readInteger(store, "Dwidth", layout.Dwidth);
    readInteger(store, "NEprec", layout.NEprec);
    readInteger(store, "Zprec", layout.Zprec);

    // Beside the eleven, under names of their own, so that a store written
    // by an older version reads as before and one written here still serves it.
    readSwitch(store, "OptionalQuotes", layout.OptionalQuotes);
    readSwitch(store, "KeepZeros", layout.KeepZeros);
    // Three cases: no key leaves the field alone, an empty text turns numbering off, and a number
    // turns it on. A text that is not a number, or has more than 15 characters, changes nothing.
    if (store.contains(QStringLiteral("NumberFrom"))) {
        const QString text = store.value(QStringLiteral("NumberFrom")).toString();
        bool ok = false;
        const qulonglong first = text.toULongLong(&ok);
        if (text.isEmpty())
            layout.NumberFrom.reset();
        else if (ok && text.size() <= NumberDigits)
            layout.NumberFrom = first;
    }
    // The line end is stored by name rather than as control characters; a name other than these
    // two leaves the field as it was.
    if (store.contains(QStringLiteral("LineEnd"))) {
        const QString text = store.value(QStringLiteral("LineEnd")).toString();
        if (text == QLatin1String("CRLF"))
            layout.LineEnd = "\r\n";
        else if (text == QLatin1String("LF"))
            layout.LineEnd = "\n";
    }
}

// Returns whether the store took the values. Every field is written each time, so a later read
// gets one whole layout and not a mix of two runs.
bool writeStoredLayout(const CrdFileFormat& layout)
{
    QSettings store = layoutStore();
    store.setValue(QStringLiteral("Order"), latin(layout.Order));
    store.setValue(QStringLiteral("StringDelim"), latin(layout.StringDelim));
    store.setValue(QStringLiteral("DataDelim"), latin(layout.DataDelim));
    store.setValue(QStringLiteral("NullElevStrg"), latin(layout.NullElevStrg));
    store.setValue(QStringLiteral("Pwidth"), static_cast<int>(layout.Pwidth));
    store.setValue(QStringLiteral("Nwidth"), static_cast<int>(layout.Nwidth));
    store.setValue(QStringLiteral("Ewidth"), static_cast<int>(layout.Ewidth));
    store.setValue(QStringLiteral("Zwidth"), static_cast<int>(layout.Zwidth));
    store.setValue(QStringLiteral("Dwidth"), static_cast<int>(layout.Dwidth));
    store.setValue(QStringLiteral("NEprec"), static_cast<int>(layout.NEprec));
    store.setValue(QStringLiteral("Zprec"), static_cast<int>(layout.Zprec));
    store.setValue(QStringLiteral("OptionalQuotes"), layout.OptionalQuotes);
    store.setValue(QStringLiteral("KeepZeros"), layout.KeepZeros);
    // No numbering is written as an empty text instead of being left out. Without the key written,
    // a number stored by an earlier run would stay and come back at the next read.
    store.setValue(QStringLiteral("NumberFrom"),
                   layout.NumberFrom ? QString::number(*layout.NumberFrom) : QString());
    // Any line end other than a lone LF is stored as CRLF.
    store.setValue(QStringLiteral("LineEnd"), layout.LineEnd == "\n" ? QStringLiteral("LF") : QStringLiteral("CRLF"));
    // QSettings may put off writing, so the sync is what makes the status below tell whether the
    // write worked.
    store.sync();
    return store.status() == QSettings::NoError;
}

// Both arguments are input and output: what the store does not hold keeps the caller's value.
void readStoredReading(int& skipLines, bool& keepGoing)
{
    QSettings store = layoutStore();
    // readInteger needs a 32-bit field to write to, so the count goes through a local one. A
    // negative count, stored or passed in, becomes 0 below.
    std::int32_t skip = skipLines;
    readInteger(store, "SkipLines", skip);
    skipLines = std::max(skip, 0);
    readSwitch(store, "KeepGoing", keepGoing);
}

// Kept apart from writeStoredLayout because these two settings concern only an import; an export
// leaves them untouched.
bool writeStoredReading(int skipLines, bool keepGoing)
{
    QSettings store = layoutStore();
    store.setValue(QStringLiteral("SkipLines"), skipLines);
    store.setValue(QStringLiteral("KeepGoing"), keepGoing);
    store.sync();
    return store.status() == QSettings::NoError;
}

// Turns the order letters into the text shown to the user: "PNEZD" gives
// "[PointID][N][E][EL][Desc]". A letter that is not listed adds nothing to the text, though it
// remains in the order itself.
QString orderTokens(const std::string& order)
{
    QString tokens;
    for (char letter : order) {
        switch (letter) {
        case 'P': tokens += QLatin1String("[PointID]"); break;
        case 'N': tokens += QLatin1String("[N]"); break;
        case 'E': tokens += QLatin1String("[E]"); break;
        case 'Z': tokens += QLatin1String("[EL]"); break;
        case 'D': tokens += QLatin1String("[Desc]"); break;
        case 'I': tokens += QLatin1String("[I]"); break;
        case 'X': tokens += QLatin1String("[X]"); break;
        default: break;
        }
    }
    return tokens;
}

CoordinateFormatDialog& coordinateFormatDialog(QWidget* near) { return ownedDialog<CoordinateFormatDialog>(near); }

// ---------------------------------------------------------------- the dialog

CoordinateFormatDialog::CoordinateFormatDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("coordinateFormatDialog"));
    setWindowTitle(QStringLiteral("Coordinate Import/Export File Format"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    body->addWidget(buildControls());
    // The stretch of 1 gives all extra width to the preview, so the controls keep their size when
    // the dialog grows.
    body->addWidget(buildPreview(), 1);
    layout->addLayout(body, 1);

    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName(QStringLiteral("problemLabel"));
    problemLabel_->setWordWrap(true);
    problemLabel_->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    problemLabel_->hide();
    layout->addWidget(problemLabel_);
    // The buttons come back through the two member arguments, so this has to run before they are
    // connected below.
    addOkCancelRow(this, layout, okButton_, cancelButton_);
    // OK goes to acceptLayout and not straight to accept, because a failed import must leave the
    // dialog open.
    connect(okButton_, &QPushButton::clicked, this, &CoordinateFormatDialog::acceptLayout);
    connect(cancelButton_, &QPushButton::clicked, this, &CoordinateFormatDialog::cancelEntries);
    // Hides what the starting mode does not use. It touches widgets from both build methods, so it
    // can only run after them.
    showMode();
}

// Builds the controls of both modes at once; showMode later hides the groups that the current mode
// has no use for. The connections for the layout fields come at the end, once all the widgets
// exist.
QWidget* CoordinateFormatDialog::buildControls()
{
    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("controls"));
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);

    // Detect, and what it found.
    detectRow_ = new QWidget(controls);
    auto* detect = new QHBoxLayout(detectRow_);
    detect->setContentsMargins(0, 0, 0, 0);
    detectButton_ = new QPushButton(QStringLiteral("&Detect"), detectRow_);
    detectButton_->setObjectName(QStringLiteral("detectButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a text box
    // could then press this one instead of OK.
    detectButton_->setAutoDefault(false);
    detectButton_->setToolTip(QStringLiteral("Guess the layout from the file's first lines"));
    detectLabel_ = new QLabel(detectRow_);
    detectLabel_->setObjectName(QStringLiteral("detectLabel"));
    detectLabel_->setWordWrap(true);
    detect->addWidget(detectButton_, 0, Qt::AlignTop);
    detect->addWidget(detectLabel_, 1);
    column->addWidget(detectRow_);
    connect(detectButton_, &QPushButton::clicked, this, &CoordinateFormatDialog::detectLayout);

    fileTypeGroup_ = new RadioGroup(QStringLiteral("File Type"),
                                    {QStringLiteral("Comma"), QStringLiteral("Semicolon"), QStringLiteral("Tab"),
                                     QStringLiteral("Space"), QStringLiteral("Fixed width"), QStringLiteral("Other:")},
                                    3, controls);
    fileTypeGroup_->setObjectName(QStringLiteral("fileTypeGroup"));
    otherDelimiterEdit_ = new QLineEdit(fileTypeGroup_);
    otherDelimiterEdit_->setObjectName(QStringLiteral("otherDelimiterEdit"));
    // One character or none. Line breaks are excluded because they end a line and so cannot
    // separate fields within it.
    otherDelimiterEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\r\\n]?")), otherDelimiterEdit_));
    otherDelimiterEdit_->setMaximumWidth(otherDelimiterEdit_->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 3 + 12);
    otherDelimiterEdit_->setToolTip(QStringLiteral("The one character that separates the fields"));
    // Other is item 5 of a three-column group and sits in row 1, column 2, so column 3 puts the
    // box right beside it.
    fileTypeGroup_->addBeside(otherDelimiterEdit_, 1, 3);
    column->addWidget(fileTypeGroup_);

    // What an import does beyond the layout.
    readingGroup_ = new QGroupBox(QStringLiteral("Reading"), controls);
    readingGroup_->setObjectName(QStringLiteral("readingGroup"));
    auto* reading = new QGridLayout(readingGroup_);
    auto* skipLabel = new QLabel(QStringLiteral("Header &lines to skip"), readingGroup_);
    skipLinesBox_ = new QSpinBox(readingGroup_);
    skipLinesBox_->setObjectName(QStringLiteral("skipLinesBox"));
    skipLinesBox_->setRange(0, 999999);
    skipLabel->setBuddy(skipLinesBox_);
    reading->addWidget(skipLabel, 0, 0);
    reading->addWidget(skipLinesBox_, 0, 1, Qt::AlignLeft);
    numberPointsBox_ = new QCheckBox(QStringLiteral("&Number points from"), readingGroup_);
    numberPointsBox_->setObjectName(QStringLiteral("numberPointsBox"));
    numberPointsBox_->setToolTip(QStringLiteral("For files without point ids: the points get the ids N, N+1, ... "
                                                "in file order"));
    numberFromEdit_ = digitsBox("numberFromEdit", NumberDigits, readingGroup_);
    // Replaces the limit digitsBox set for 15 digits, 18 digits wide, with one of 10, so the box
    // stays narrow. A longer number can still be typed and scrolls inside it.
    numberFromEdit_->setMaximumWidth(numberFromEdit_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10 + 12);
    reading->addWidget(numberPointsBox_, 1, 0);
    reading->addWidget(numberFromEdit_, 1, 1, Qt::AlignLeft);
    keepGoingBox_ = new QCheckBox(QStringLiteral("&Import the lines that can be read"), readingGroup_);
    keepGoingBox_->setObjectName(QStringLiteral("keepGoingBox"));
    keepGoingBox_->setToolTip(QStringLiteral("Lines that cannot be read are passed over and listed afterwards, "
                                             "instead of stopping the import"));
    reading->addWidget(keepGoingBox_, 2, 0, 1, 2);
    reading->setColumnStretch(2, 1);
    column->addWidget(readingGroup_);
    // valueChanged also fires when code sets the value. The header hint's link relies on that, and
    // loadControls has to block it.
    connect(skipLinesBox_, &QSpinBox::valueChanged, this, &CoordinateFormatDialog::skipLinesChanged);
    connect(numberPointsBox_, &QCheckBox::clicked, this, &CoordinateFormatDialog::numberPointsChanged);
    connect(numberFromEdit_, &QLineEdit::textEdited, this, [this] {
        // A start number typed means the points are to be numbered.
        numberPointsBox_->setChecked(true);
        // setChecked does not emit clicked, so the handler must be called here for the typed
        // number to reach the format.
        numberPointsChanged();
    });
    connect(keepGoingBox_, &QCheckBox::clicked, this, &CoordinateFormatDialog::keepGoingChanged);

    textDelimiterGroup_ = new RadioGroup(QStringLiteral("Text Delimiters"),
                                         {QStringLiteral("None"), QStringLiteral("\"Double Quote\""),
                                          QStringLiteral("'Single Quote'")},
                                         3, controls);
    textDelimiterGroup_->setObjectName(QStringLiteral("textDelimiterGroup"));
    optionalQuotesBox_ = new QCheckBox(QStringLiteral("Only some fields are &quoted"), textDelimiterGroup_);
    optionalQuotesBox_->setObjectName(QStringLiteral("optionalQuotesBox"));
    optionalQuotesBox_->setToolTip(QStringLiteral("A field without the quote is read as it stands; a doubled quote "
                                                  "inside a quoted field stands for one"));
    // The three radio buttons fill row 0 of the group's own grid; the box goes into row 1 and
    // spans all three columns.
    static_cast<QGridLayout*>(textDelimiterGroup_->layout())->addWidget(optionalQuotesBox_, 1, 0, 1, 3);
    column->addWidget(textDelimiterGroup_);

    nullElevationGroup_ = new RadioGroup(QStringLiteral("Null Elevation Indicator"),
                                         {QStringLiteral("Blank"), QStringLiteral("0"), QStringLiteral("NULL"),
                                          QStringLiteral("Other")},
                                         5, controls);
    nullElevationGroup_->setObjectName(QStringLiteral("nullElevationGroup"));
    nullElevationOtherEdit_ = new QLineEdit(nullElevationGroup_);
    nullElevationOtherEdit_->setObjectName(QStringLiteral("nullElevationOtherEdit"));
    nullElevationOtherEdit_->setMaximumWidth(nullElevationOtherEdit_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 12);
    // Four items in a group of five columns leave column 4 of row 0 free for this box.
    nullElevationGroup_->addBeside(nullElevationOtherEdit_, 0, 4);
    column->addWidget(nullElevationGroup_);

    orderGroup_ = new QGroupBox(QStringLiteral("Order of Data"), controls);
    orderGroup_->setObjectName(QStringLiteral("orderGroup"));
    auto* orderLayout = new QGridLayout(orderGroup_);
    orderLayout->setHorizontalSpacing(4);
    // Makes one order button: the member is taken by reference so the new button is stored in it,
    // and the handler is the method that adds that button's letter.
    auto button = [this](QPushButton*& member, const char* name, const QString& caption,
                         void (CoordinateFormatDialog::*handler)()) {
        member = new QPushButton(caption, orderGroup_);
        member->setObjectName(QLatin1String(name));
        member->setAutoDefault(false);
        connect(member, &QPushButton::clicked, this, handler);
    };
    button(pointIdButton_, "pointIdButton", QStringLiteral("Point ID"), &CoordinateFormatDialog::appendPointId);
    button(northingButton_, "northingButton", QStringLiteral("Northing"), &CoordinateFormatDialog::appendNorthing);
    button(eastingButton_, "eastingButton", QStringLiteral("Easting"), &CoordinateFormatDialog::appendEasting);
    button(elevationButton_, "elevationButton", QStringLiteral("Elevation"), &CoordinateFormatDialog::appendElevation);
    button(descriptionButton_, "descriptionButton", QStringLiteral("Description"),
           &CoordinateFormatDialog::appendDescription);
    button(ignoreButton_, "ignoreButton", QStringLiteral("Ignore/Space"), &CoordinateFormatDialog::appendIgnored);
    button(skipFieldButton_, "skipFieldButton", QStringLiteral("Skip Field"), &CoordinateFormatDialog::appendSkippedField);
    button(backSpaceButton_, "backSpaceButton", QStringLiteral("<--Back Sp"), &CoordinateFormatDialog::removeLastField);
    ignoreButton_->setToolTip(QStringLiteral("I: one ignored character (an empty field), or one column in fixed width"));
    skipFieldButton_->setToolTip(QStringLiteral("X: one whole field passed over, whatever it holds"));
    const QList<QPushButton*> orderButtons{pointIdButton_,     northingButton_, eastingButton_,   elevationButton_,
                                           descriptionButton_, ignoreButton_,   skipFieldButton_, backSpaceButton_};
    // Eight buttons in two rows of four: index 6, Skip Field, goes to row 1, column 2.
    for (int i = 0; i < orderButtons.size(); ++i)
        orderLayout->addWidget(orderButtons[i], i / 4, i % 4);
    orderView_ = new QLineEdit(orderGroup_);
    orderView_->setObjectName(QStringLiteral("orderView"));
    // The order can only be changed with the buttons, so it never holds a letter that has no token
    // to show.
    orderView_->setReadOnly(true);
    orderView_->setFont(fixedFont());
    orderLayout->addWidget(orderView_, 2, 0, 1, 4);
    column->addWidget(orderGroup_);

    fixedWidthGroup_ = new QGroupBox(QStringLiteral("Data Widths (for Fixed Width File Types)"), controls);
    fixedWidthGroup_->setObjectName(QStringLiteral("fixedWidthGroup"));
    auto* widths = new QGridLayout(fixedWidthGroup_);
    // Two digits limit each typed width to the range 0 to 99.
    pointIdWidthEdit_ = digitsBox("pointIdWidthEdit", 2, fixedWidthGroup_);
    northingWidthEdit_ = digitsBox("northingWidthEdit", 2, fixedWidthGroup_);
    eastingWidthEdit_ = digitsBox("eastingWidthEdit", 2, fixedWidthGroup_);
    elevationWidthEdit_ = digitsBox("elevationWidthEdit", 2, fixedWidthGroup_);
    descriptionWidthEdit_ = digitsBox("descriptionWidthEdit", 2, fixedWidthGroup_);
    const QStringList widthLabels{QStringLiteral("Point ID"), QStringLiteral("Northing"), QStringLiteral("Easting"),
                                  QStringLiteral("Elevation"), QStringLiteral("Description")};
    const QList<QLineEdit*> widthBoxes{pointIdWidthEdit_, northingWidthEdit_, eastingWidthEdit_, elevationWidthEdit_,
                                       descriptionWidthEdit_};
    for (int i = 0; i < widthBoxes.size(); ++i) {
        widths->addWidget(new QLabel(widthLabels[i], fixedWidthGroup_), 0, i);
        widths->addWidget(widthBoxes[i], 1, i);
    }
    column->addWidget(fixedWidthGroup_);

    precisionGroup_ = new QGroupBox(QStringLiteral("Precision (digits beyond decimal)"), controls);
    precisionGroup_->setObjectName(QStringLiteral("precisionGroup"));
    auto* precisions = new QHBoxLayout(precisionGroup_);
    // One digit limits each typed precision to the range 0 to 9.
    northEastPrecisionEdit_ = digitsBox("northEastPrecisionEdit", 1, precisionGroup_);
    elevationPrecisionEdit_ = digitsBox("elevationPrecisionEdit", 1, precisionGroup_);
    precisions->addWidget(new QLabel(QStringLiteral("N/E Precision"), precisionGroup_));
    precisions->addWidget(northEastPrecisionEdit_);
    precisions->addSpacing(24);
    precisions->addWidget(new QLabel(QStringLiteral("Elevation Precision"), precisionGroup_));
    precisions->addWidget(elevationPrecisionEdit_);
    precisions->addStretch();
    column->addWidget(precisionGroup_);

    // What an export does beyond the layout.
    writingGroup_ = new QGroupBox(QStringLiteral("Writing"), controls);
    writingGroup_->setObjectName(QStringLiteral("writingGroup"));
    auto* writing = new QGridLayout(writingGroup_);
    keepZerosBox_ = new QCheckBox(QStringLiteral("&Keep trailing zeros"), writingGroup_);
    keepZerosBox_->setObjectName(QStringLiteral("keepZerosBox"));
    keepZerosBox_->setToolTip(QStringLiteral("Write every decimal of the precision (5000.000), as most survey "
                                             "software does"));
    writing->addWidget(keepZerosBox_, 0, 0, 1, 2);
    // The line ends as a row of their own, without a second frame.
    lineEndGroup_ = new RadioGroup(QString(), {QStringLiteral("CR LF (Windows)"), QStringLiteral("LF (Linux, Mac)")},
                                   2, writingGroup_);
    lineEndGroup_->setObjectName(QStringLiteral("lineEndGroup"));
    lineEndGroup_->setFlat(true);
    lineEndGroup_->setStyleSheet(QStringLiteral("RadioGroup { border: none; margin: 0; padding: 0; }"));
    lineEndGroup_->layout()->setContentsMargins(0, 0, 0, 0);
    writing->addWidget(new QLabel(QStringLiteral("Line ends:"), writingGroup_), 1, 0);
    writing->addWidget(lineEndGroup_, 1, 1);
    writing->setColumnStretch(2, 1);
    column->addWidget(writingGroup_);
    column->addStretch();

    // Only the user's own choices and edits reach the layout: loading the
    // controls selects items and sets texts without any of these firing.
    connect(fileTypeGroup_, &RadioGroup::itemClicked, this, &CoordinateFormatDialog::chooseFileType);
    connect(otherDelimiterEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::otherDelimiterEntered);
    connect(textDelimiterGroup_, &RadioGroup::itemClicked, this, &CoordinateFormatDialog::chooseTextDelimiter);
    connect(optionalQuotesBox_, &QCheckBox::clicked, this, &CoordinateFormatDialog::optionalQuotesChanged);
    connect(nullElevationGroup_, &RadioGroup::itemClicked, this, &CoordinateFormatDialog::chooseNullElevation);
    connect(nullElevationOtherEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::nullElevationTextEntered);
    connect(pointIdWidthEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::pointIdWidthEntered);
    connect(northingWidthEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::northingWidthEntered);
    connect(eastingWidthEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::eastingWidthEntered);
    connect(elevationWidthEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::elevationWidthEntered);
    connect(descriptionWidthEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::descriptionWidthEntered);
    connect(northEastPrecisionEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::northEastPrecisionChanged);
    connect(elevationPrecisionEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::elevationPrecisionChanged);
    connect(keepZerosBox_, &QCheckBox::clicked, this, &CoordinateFormatDialog::keepZerosChanged);
    connect(lineEndGroup_, &RadioGroup::itemClicked, this, &CoordinateFormatDialog::chooseLineEnd);
    return controls;
}

// Puts the import views and the export view into the same column. showMode makes one of them
// visible, and the visible one takes the whole height.
QWidget* CoordinateFormatDialog::buildPreview()
{
    auto* preview = new QWidget(this);
    preview->setObjectName(QStringLiteral("previewPane"));
    auto* column = new QVBoxLayout(preview);
    column->setContentsMargins(0, 0, 0, 0);

    importSplitter_ = new QSplitter(Qt::Vertical, preview);
    importSplitter_->setObjectName(QStringLiteral("importSplitter"));
    // Keeps the user from dragging either half down to nothing, since the two are meant to be
    // compared.
    importSplitter_->setChildrenCollapsible(false);
    fileGroup_ = new QGroupBox(importSplitter_);
    fileGroup_->setObjectName(QStringLiteral("fileGroup"));
    auto* fileLayout = new QVBoxLayout(fileGroup_);
    // The dialog is the parent of the models; the views only refer to them. Refreshing therefore
    // means filling the same model again, and the selection connections below stay valid.
    fileModel_ = new FileLinesModel(this);
    fileView_ = linesView("fileView", fileModel_, fileGroup_);
    fileLayout->addWidget(fileView_);
    pointsGroup_ = new QGroupBox(QStringLiteral("Points as this layout reads them"), importSplitter_);
    pointsGroup_->setObjectName(QStringLiteral("pointsGroup"));
    auto* pointsLayout = new QVBoxLayout(pointsGroup_);
    pointModel_ = new PreviewPointsModel(this);
    pointTable_ = new QTableView(pointsGroup_);
    pointTable_->setObjectName(QStringLiteral("pointTable"));
    pointTable_->setModel(pointModel_);
    pointTable_->setWordWrap(false);
    pointTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pointTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    pointTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    pointTable_->verticalHeader()->hide();
    pointTable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pointTable_->verticalHeader()->setDefaultSectionSize(pointTable_->fontMetrics().height() + 6);
    pointTable_->horizontalHeader()->setStretchLastSection(true);
    // The description takes what is left, however little.
    pointTable_->horizontalHeader()->setMinimumSectionSize(30);
    pointTable_->horizontalHeader()->setDefaultSectionSize(60);
    // Widths are counted in digits of the table's font, so they follow the font size: the first
    // column gets 4 digits plus 12 pixels. The last column stretches over what remains.
    const int digit = pointTable_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int columnWidths[] = {4, 9, 12, 12, 8};
    for (int i = 0; i < 5; ++i)
        pointTable_->setColumnWidth(i, digit * columnWidths[i] + 12);
    pointsLayout->addWidget(pointTable_);
    summaryLabel_ = new QLabel(pointsGroup_);
    summaryLabel_->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel_->setWordWrap(true);
    // The summary is set as HTML, so text that comes from the file or from a message has to be
    // escaped before it is put in.
    summaryLabel_->setTextFormat(Qt::RichText);
    // Needed for the link in the header hint to be clickable; it also lets the user select and
    // copy the text.
    summaryLabel_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    pointsLayout->addWidget(summaryLabel_);
    importSplitter_->addWidget(fileGroup_);
    importSplitter_->addWidget(pointsGroup_);
    importSplitter_->setStretchFactor(0, 1);
    importSplitter_->setStretchFactor(1, 1);
    column->addWidget(importSplitter_, 1);
    // A link "skip:2" puts 2 in the spin box. Its change signal then runs skipLinesChanged, which
    // updates the import setting and the preview.
    connect(summaryLabel_, &QLabel::linkActivated, this, [this](const QString& link) {
        // "skip:N", from the hint that the first lines look like a header.
        if (link.startsWith(QLatin1String("skip:")))
            skipLinesBox_->setValue(link.mid(5).toInt());
    });

    // A line picked in one view is shown in the other.
    connect(fileView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The current row becomes invalid when the model is filled anew; there is nothing
                // to follow then.
                if (!current.isValid())
                    return;
                const int row = pointModel_->rowOfLine(current.row() + 1);
                // The two views follow each other. Moving only when the other view is on a
                // different row is what ends the exchange after one step.
                if (row >= 0 && pointTable_->currentIndex().row() != row) {
                    pointTable_->selectRow(row);
                    pointTable_->scrollTo(pointModel_->index(row, 0));
                }
            });
    // The reverse direction. Both connections hang on the view's selection model, which setModel
    // replaces, so they have to be made after the models are set.
    connect(pointTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid())
                    return;
                // A result of 0 or less names no file line, and the file view then stays where it
                // is.
                const int line = pointModel_->lineOf(current.row());
                if (line > 0 && fileView_->currentIndex().row() != line - 1) {
                    fileView_->selectRow(line - 1);
                    fileView_->scrollTo(fileModel_->index(line - 1, 0));
                }
            });

    exportGroup_ = new QGroupBox(preview);
    exportGroup_->setObjectName(QStringLiteral("exportGroup"));
    auto* exportLayout = new QVBoxLayout(exportGroup_);
    exportModel_ = new FileLinesModel(this);
    exportView_ = linesView("exportView", exportModel_, exportGroup_);
    exportLayout->addWidget(exportView_);
    column->addWidget(exportGroup_, 1);
    return preview;
}

// Depends only on mode_ and can be called again at any time; setImportFile and setExportPoints
// call it after changing the mode.
void CoordinateFormatDialog::showMode()
{
    const bool importing = mode_ == Mode::Import;
    setWindowTitle(importing ? QStringLiteral("Import Coordinate File") : QStringLiteral("Export Coordinate File"));
    detectRow_->setVisible(importing);
    readingGroup_->setVisible(importing);
    importSplitter_->setVisible(importing);
    precisionGroup_->setVisible(!importing);
    writingGroup_->setVisible(!importing);
    exportGroup_->setVisible(!importing);
}

// Keeps only what the dialog needs: a sample for detection, the first part of that sample for
// display, and the full line count. The caller's lines are not referred to afterwards. Call it
// before execute, since prepare detects the layout from the sample.
void CoordinateFormatDialog::setImportFile(const QString& path, const TextLines& lines)
{
    mode_ = Mode::Import;
    fileName_ = QFileInfo(path).fileName();
    fileLineCount_ = lines.size();
    const std::size_t sample = std::min(lines.size(), DetectSampleLines);
    sampleLines_.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(sample));
    // Bounded by the sample and not by the whole file, because the shown lines are copied out of
    // the sample.
    const std::size_t shown = std::min<std::size_t>(sample, PreviewFileLines);
    shownLines_.assign(sampleLines_.begin(), sampleLines_.begin() + static_cast<std::ptrdiff_t>(shown));
    // Lets go of the points of an earlier export, whose owner may be gone by the time the dialog
    // runs again.
    exportPoints_ = nullptr;
    fileModel_->setLines(shownLines_);
    // The title tells a cut file from a whole one: with 50 of 1200 lines shown it says "the first
    // 50 of" the total, and with all of them shown just the count.
    fileGroup_->setTitle(fileName_ + QStringLiteral(": ") +
                         (fileLineCount_ > shown ? QStringLiteral("the first %1 of %2").arg(shown).arg(linesText(
                                                       static_cast<qsizetype>(fileLineCount_)))
                                                 : linesText(static_cast<qsizetype>(fileLineCount_))));
    showMode();
}

// The function is run by OK in import mode and returns true when the import succeeded. Without
// one, OK simply closes the dialog.
void CoordinateFormatDialog::setImporter(std::function<bool()> importer) { importer_ = std::move(importer); }

// Only the pointer is kept, so the points must outlive the dialog's run; the preview reads them
// again at every change. Null is allowed and counts as no points.
void CoordinateFormatDialog::setExportPoints(const CCrdEngine* points, const QString& name)
{
    mode_ = Mode::Export;
    exportPoints_ = points;
    exportName_ = name;
    // Drops the data of an earlier import so that nothing of that file remains in the views.
    sampleLines_.clear();
    shownLines_.clear();
    fileLineCount_ = 0;
    fileModel_->setLines(shownLines_);
    preview_ = PointPreview();
    showMode();
}

// Built from the current settings at each call, so the result is a snapshot; call it again after a
// change.
PointReadOptions CoordinateFormatDialog::readOptions() const
{
    PointReadOptions options;
    options.skipLines = skipLines;
    options.keepGoing = keepGoing;
    options.hint = HeaderHint::Dialog;
    return options;
}

// Prepares before sizing, because the size hint depends on the loaded texts and the visible
// groups. The result is set to Rejected so that an Accepted from an earlier run cannot linger.
int CoordinateFormatDialog::execute()
{
    prepare();
    setResult(QDialog::Rejected);
    // Room for the file and its points beside the controls; the lines of an
    // export need less.
    QSize wanted = mode_ == Mode::Import ? QSize(1120, 760) : QSize(1000, std::min(760, sizeHint().height() + 20));
    // Never smaller than the dialog already is, so a size the user dragged it to is kept on the
    // next run.
    wanted = wanted.expandedTo(size());
    // Leaves 40 by 60 pixels free on the screen. With 1024 by 728 available, an import that wants
    // 1120 by 760 is cut to 984 by 668.
    if (const QScreen* shown = screen())
        wanted = wanted.boundedTo(shown->availableGeometry().size() - QSize(40, 60));
    // The minimum size hint has the last word, even over the screen limit, since the controls
    // would not fit below it.
    resize(wanted.expandedTo(minimumSizeHint()));
    return dialogs().showModal(*this);
}

// The order matters. The stored values come first, the detected ones replace part of them, the
// controls are filled from the result, and refresh comes last because its check reads the controls
// as well as the format.
void CoordinateFormatDialog::prepare()
{
    readStoredLayout(format);
    readStoredReading(skipLines, keepGoing);
    if (mode_ == Mode::Import) {
        const TextLineViews views(sampleLines_.begin(), sampleLines_.end());
        // Detection runs once for each import run. The result is kept so that the Detect button
        // can apply it again without examining the lines a second time.
        guess_ = DetectCrdLayout(views);
        applyGuess();
    }
    loadControls();
    refresh();
}

// Without a guess the format stays as it was loaded and only the label changes. A guess with a
// warning is still applied; the warning is shown instead of the count of lines read.
void CoordinateFormatDialog::applyGuess()
{
    if (guess_.found) {
        // What reads the file; decimals and line ends are the export's and stay.
        const CrdFileFormat& found = guess_.layout;
        format.Order = found.Order;
        format.StringDelim = found.StringDelim;
        format.DataDelim = found.DataDelim;
        format.NullElevStrg = found.NullElevStrg;
        format.Pwidth = found.Pwidth;
        format.Nwidth = found.Nwidth;
        format.Ewidth = found.Ewidth;
        format.Zwidth = found.Zwidth;
        format.Dwidth = found.Dwidth;
        format.OptionalQuotes = found.OptionalQuotes;
        // Also turns numbering off when the guess has none, so a stored start number does not
        // carry over to a file with ids of its own.
        format.NumberFrom = found.NumberFrom;
        skipLines = guess_.skipLines;
    }
    QString note;
    QString colour;
    if (!guess_.found) {
        note = QStringLiteral("No layout found that reads this file's lines: a point line needs a northing and an "
                              "easting.");
        colour = QStringLiteral("#a00000");
    } else if (!guess_.warning.empty()) {
        note = capitalized(latin(guess_.warning));
        colour = QStringLiteral("#8a5a00");
    } else {
        note = QStringLiteral("Detected: the layout reads %1 of the %2 data lines it looked at.")
                   .arg(guess_.linesRead)
                   .arg(guess_.dataLines);
    }
    detectLabel_->setText(note);
    // An empty style removes the colour left by an earlier warning or failure.
    detectLabel_->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: ") + colour);
}

// Returns to the guess made in prepare, undoing the user's changes to the fields that the guess
// covers. Precision, trailing zeros, line ends and the choice to keep going are not touched.
void CoordinateFormatDialog::detectLayout()
{
    if (mode_ != Mode::Import)
        return;
    applyGuess();
    loadControls();
    refresh();
}

// Copies format and the reading settings into the controls; the handlers go the other way. It has
// to run after format is changed from anywhere but a control.
void CoordinateFormatDialog::loadControls()
{
    // Setting the spin box would otherwise run skipLinesChanged and refresh the preview while
    // other controls still hold old values.
    const QSignalBlocker skipBlocker(skipLinesBox_);
    const std::string& delimiter = format.DataDelim;
    bool known = false;
    for (int i = 0; i < OtherFileType; ++i)
        if (delimiter == FileTypeDelimiters[i]) {
            fileTypeGroup_->setSelectedIndex(i);
            known = true;
        }
    if (!known)
        fileTypeGroup_->setSelectedIndex(OtherFileType);
    // A delimiter outside the list, such as "|", selects Other and appears in the box; a listed
    // one clears the box so that no stale character is left there.
    otherDelimiterEdit_->setText(known ? QString() : latin(delimiter));

    pointIdWidthEdit_->setText(QString::number(format.Pwidth));
    northingWidthEdit_->setText(QString::number(format.Nwidth));
    eastingWidthEdit_->setText(QString::number(format.Ewidth));
    elevationWidthEdit_->setText(QString::number(format.Zwidth));
    descriptionWidthEdit_->setText(QString::number(format.Dwidth));
    northEastPrecisionEdit_->setText(QString::number(format.NEprec));
    elevationPrecisionEdit_->setText(QString::number(format.Zprec));

    for (int i = 0; i < 3; ++i)
        if (format.StringDelim == TextDelimiters[i])
            textDelimiterGroup_->setSelectedIndex(i);
    optionalQuotesBox_->setChecked(format.OptionalQuotes);

    // Starts at Other and moves to a listed item on a match: "NULL" gives item 2, while "-999"
    // stays at 3 and is shown in the box.
    int nullItem = OtherNullText;
    for (int i = 0; i < OtherNullText; ++i)
        if (format.NullElevStrg == NullTexts[i]) {
            nullItem = i;
            break;
        }
    nullElevationGroup_->setSelectedIndex(nullItem);
    nullElevationOtherEdit_->setText(latin(format.NullElevStrg));

    skipLinesBox_->setValue(skipLines);
    numberPointsBox_->setChecked(format.NumberFrom.has_value());
    // Shows 1 while numbering is off, the same start that numberPointsChanged uses when the box
    // holds no number.
    numberFromEdit_->setText(QString::number(format.NumberFrom.value_or(1)));
    keepGoingBox_->setChecked(keepGoing);
    keepZerosBox_->setChecked(format.KeepZeros);
    lineEndGroup_->setSelectedIndex(format.LineEnd == "\n" ? 1 : 0);
}

// Returns the first reason why the layout cannot be used, or an empty text when it can. It reads
// the File Type group as well as format, so the controls must already be loaded.
QString CoordinateFormatDialog::problem() const
{
    // Has to be checked on the controls: when the box is empty, format still holds the previous
    // delimiter, which may be valid by itself.
    if (fileTypeGroup_->selectedIndex() == OtherFileType && otherDelimiterEdit_->text().isEmpty())
        return QStringLiteral("Type the character that separates the fields beside Other.");
    // If Single Quote is the text delimiter and ' is typed beside Other, a quote in the file could
    // mean either, so the pair is refused.
    if (!format.StringDelim.empty() && format.DataDelim.find_first_of(format.StringDelim) != std::string::npos)
        return QStringLiteral("The text delimiter cannot also be the field delimiter.");
    // A copy, so that leaving out the numbering for an export does not erase it from the layout
    // that is stored later.
    CrdFileFormat checked = format;
    // Numbering is the import's: an export writes the ids the points have.
    if (mode_ == Mode::Export)
        checked.NumberFrom.reset();
    const std::string trouble = LayoutProblem(checked);
    return trouble.empty() ? QString() : capitalized(latin(trouble)) + QLatin1Char('.');
}

// Brings everything that depends on format up to date: the order text, which controls are usable,
// the problem line, OK and the preview. Every handler ends with it.
void CoordinateFormatDialog::refresh()
{
    orderView_->setText(orderTokens(format.Order));
    // An empty field delimiter means fixed width, the only case where the widths count.
    fixedWidthGroup_->setEnabled(format.DataDelim.empty());
    // Whether only some fields are quoted matters only once a quote has been chosen. The tick is
    // kept while the box is disabled.
    optionalQuotesBox_->setEnabled(!format.StringDelim.empty());
    const QString trouble = problem();
    problemLabel_->setText(trouble);
    problemLabel_->setVisible(!trouble.isEmpty());
    // OK follows the same check that acceptLayout repeats.
    okButton_->setEnabled(trouble.isEmpty());
    if (mode_ == Mode::Import)
        refreshImportPreview();
    else
        refreshExportPreview();
}

// Reads the shown lines again with the current layout and passes the result to the file marks, the
// point table and the summary. All three must come from the same preview_, or the marks and rows
// would not agree.
void CoordinateFormatDialog::refreshImportPreview()
{
    if (!problem().isEmpty()) {
        // A layout that cannot read anything shows the file unmarked.
        preview_ = PointPreview();
        fileModel_->clearMarks();
        pointModel_->setPreview(preview_);
        pointTable_->clearSpans();
        summaryLabel_->setText(QString());
        return;
    }
    // Reads only the lines on display, so the cost of a keystroke does not grow with the file.
    readPreview(shownLines_, format, readOptions(), preview_);
    fileModel_->setMarks(preview_);
    pointModel_->setPreview(preview_);
    // Spans belong to the view and not to the model, so those of the previous preview must go
    // before new ones are set; otherwise good rows would stay merged.
    pointTable_->clearSpans();
    for (int row = 0; row < pointModel_->rowCount(); ++row)
        if (pointModel_->isBad(row))
            pointTable_->setSpan(row, PreviewPointsModel::IdColumn, 1, 5);
    fitLines(fileView_, fileModel_);

    // What the preview found, in words, the first bad line named.
    const std::size_t points = preview_.points.size();
    QString text = QStringLiteral("%1 %2 read").arg(points).arg(points == 1 ? QStringLiteral("point")
                                                                              : QStringLiteral("points"));
    if (fileLineCount_ > shownLines_.size())
        text += QStringLiteral(" from the lines shown");
    text += QLatin1Char('.');
    // A count above 0 means the report lists at least one skipped line, and the first of them is
    // named in the text.
    if (preview_.badLines > 0) {
        const SkippedLine& first = preview_.report.skipped.front();
        text += QStringLiteral(" <span style=\"color:#a00000\">%1 cannot be read")
                    .arg(preview_.badLines == 1 ? QStringLiteral("1 line")
                                                : QStringLiteral("%1 lines").arg(preview_.badLines));
        // Both texts carry a place marker for the line number, filled in just below.
        text += keepGoing ? QStringLiteral(" and will be passed over; the first is line %1")
                          : QStringLiteral(": the import stops at line %1");
        // The number is filled in before the reason is joined on, so a percent sign in the reason
        // cannot be taken for a place marker.
        text = text.arg(first.line) + QStringLiteral(" (%1).</span>").arg(latin(first.reason).toHtmlEscaped());
    }
    if (preview_.report.headerTo != 0) {
        // The import's own hint, its advice a link that takes it.
        const QString hint = capitalized(latin(
            HeaderHintText(preview_.report.headerFrom, preview_.report.headerTo, HeaderHint::Dialog)));
        const qsizetype advice = hint.indexOf(QLatin1String(": ")) + 2;
        text += QLatin1Char(' ') + hint.left(advice).toHtmlEscaped() +
                QStringLiteral("<a href=\"skip:%1\">").arg(preview_.report.headerTo) +
                hint.mid(advice).toHtmlEscaped() + QStringLiteral("</a>.");
    }
    // Only the first repeated id is named. "And others" is added when the parsed list has more
    // than one or the message counted further ones; a message that cannot be parsed adds nothing.
    if (!preview_.duplicates.empty()) {
        std::vector<RepeatedId> ids;
        std::size_t more = 0;
        if (parseDuplicatesMessage(preview_.duplicates, ids, more) && !ids.empty())
            text += QStringLiteral(" <span style=\"color:#8a5a00\">Repeated point ids: %1%2.</span>")
                        .arg(latin(ids.front().id).toHtmlEscaped())
                        .arg(ids.size() > 1 || more > 0 ? QStringLiteral(" and others") : QString());
    }
    summaryLabel_->setText(text);
}

// Formats the first points with the current layout, one line a point, so the count of points is
// also the count of lines in the title. Null points give a count of 0 and an empty view.
void CoordinateFormatDialog::refreshExportPreview()
{
    TextLines lines;
    const std::size_t count = exportPoints_ ? exportPoints_->size() : 0;
    const std::size_t shown = std::min<std::size_t>(count, PreviewExportLines);
    lines.reserve(shown);
    // Stops at the shown count, which is never above the number of points, so the iterator is not
    // read past the end.
    if (exportPoints_)
        for (auto point = exportPoints_->begin(); lines.size() < shown; ++point)
            lines.push_back(FormatPoint(*point, format));
    exportModel_->setLines(lines);
    fitLines(exportView_, exportModel_);
    const QString name = exportName_.isEmpty() ? QString() : exportName_ + QStringLiteral(" ");
    QString title;
    if (count == 0)
        title = QStringLiteral("What will be written: no points, an empty file");
    else if (count > shown)
        title = QStringLiteral("What will be written from %1: the first %2 of %3")
                    .arg(name.isEmpty() ? QStringLiteral("the window") : name.trimmed())
                    .arg(shown)
                    .arg(linesText(static_cast<qsizetype>(count)));
    else
        title = QStringLiteral("What will be written from %1: %2")
                    .arg(name.isEmpty() ? QStringLiteral("the window") : name.trimmed())
                    .arg(linesText(static_cast<qsizetype>(count)));
    exportGroup_->setTitle(title);
}

void CoordinateFormatDialog::showFileLine(int line, const QString& reason)
{
    const int row = line - 1;
    if (row >= 0 && row < fileModel_->rowCount()) {
        fileView_->selectRow(row);
        fileView_->scrollTo(fileModel_->index(row, 0), QAbstractItemView::PositionAtCenter);
        // Selecting the file row already moves the point table through the linked selection; this
        // centres the row and also works when the file row was the current one before.
        const int pointRow = pointModel_->rowOfLine(line);
        if (pointRow >= 0) {
            pointTable_->selectRow(pointRow);
            pointTable_->scrollTo(pointModel_->index(pointRow, 0), QAbstractItemView::PositionAtCenter);
        }
    }
    // Takes the place of the preview summary until the next refresh writes that again.
    summaryLabel_->setText(QStringLiteral("<span style=\"color:#a00000\">Line %1: %2</span>")
                               .arg(line)
                               .arg(reason.toHtmlEscaped()));
}

// Other with an empty box leaves the delimiter as it was and moves the cursor to the box; refresh
// then shows the request to type a character and disables OK.
void CoordinateFormatDialog::chooseFileType()
{
    const int index = fileTypeGroup_->selectedIndex();
    if (index >= 0 && index < OtherFileType) {
        format.DataDelim = FileTypeDelimiters[index];
    } else if (index == OtherFileType) {
        if (otherDelimiterEdit_->text().isEmpty())
            otherDelimiterEdit_->setFocus();
        else
            format.DataDelim = latin1Bytes(otherDelimiterEdit_->text());
    }
    refresh();
}

// When the character is deleted, format keeps the last one, and the check in problem() keeps OK
// disabled until a new one is typed.
void CoordinateFormatDialog::otherDelimiterEntered()
{
    // Typing the character chooses it.
    fileTypeGroup_->setSelectedIndex(OtherFileType);
    if (!otherDelimiterEdit_->text().isEmpty())
        format.DataDelim = latin1Bytes(otherDelimiterEdit_->text());
    refresh();
}

// The range check covers -1, which the group gives when nothing is checked.
void CoordinateFormatDialog::chooseTextDelimiter()
{
    const int index = textDelimiterGroup_->selectedIndex();
    if (index >= 0 && index < 3)
        format.StringDelim = TextDelimiters[index];
    refresh();
}

void CoordinateFormatDialog::optionalQuotesChanged()
{
    format.OptionalQuotes = optionalQuotesBox_->isChecked();
    refresh();
}

// Choosing Other takes whatever the box holds at that moment, which after loading is the current
// text.
void CoordinateFormatDialog::chooseNullElevation()
{
    const int index = nullElevationGroup_->selectedIndex();
    if (index >= 0 && index < OtherNullText)
        format.NullElevStrg = NullTexts[index];
    else if (index == OtherNullText)
        format.NullElevStrg = latin1Bytes(nullElevationOtherEdit_->text());
    refresh();
}

void CoordinateFormatDialog::nullElevationTextEntered()
{
    // Typing the text chooses it.
    nullElevationGroup_->setSelectedIndex(OtherNullText);
    format.NullElevStrg = latin1Bytes(nullElevationOtherEdit_->text());
    refresh();
}

// An emptied box sets the width to 0; whether that is acceptable is left to the check in refresh.
// The other width handlers work the same way.
void CoordinateFormatDialog::pointIdWidthEntered()
{
    format.Pwidth = boxNumber(pointIdWidthEdit_);
    refresh();
}

void CoordinateFormatDialog::northingWidthEntered()
{
    format.Nwidth = boxNumber(northingWidthEdit_);
    refresh();
}

void CoordinateFormatDialog::eastingWidthEntered()
{
    format.Ewidth = boxNumber(eastingWidthEdit_);
    refresh();
}

void CoordinateFormatDialog::elevationWidthEntered()
{
    format.Zwidth = boxNumber(elevationWidthEdit_);
    refresh();
}

void CoordinateFormatDialog::descriptionWidthEntered()
{
    format.Dwidth = boxNumber(descriptionWidthEdit_);
    refresh();
}

void CoordinateFormatDialog::northEastPrecisionChanged()
{
    format.NEprec = boxNumber(northEastPrecisionEdit_);
    refresh();
}

void CoordinateFormatDialog::elevationPrecisionChanged()
{
    format.Zprec = boxNumber(elevationPrecisionEdit_);
    refresh();
}

// Adds the letter without testing for repeats or missing fields; the check in refresh judges the
// whole order. "PNE" followed by Elevation becomes "PNEZ".
void CoordinateFormatDialog::appendOrder(char letter)
{
    format.Order += letter;
    refresh();
}

void CoordinateFormatDialog::appendPointId() { appendOrder('P'); }
void CoordinateFormatDialog::appendNorthing() { appendOrder('N'); }
void CoordinateFormatDialog::appendEasting() { appendOrder('E'); }
void CoordinateFormatDialog::appendElevation() { appendOrder('Z'); }
void CoordinateFormatDialog::appendDescription() { appendOrder('D'); }
void CoordinateFormatDialog::appendIgnored() { appendOrder('I'); }
void CoordinateFormatDialog::appendSkippedField() { appendOrder('X'); }

// Calling pop_back on an empty string is undefined, so Back Space on an empty order must do
// nothing.
void CoordinateFormatDialog::removeLastField()
{
    if (!format.Order.empty())
        format.Order.pop_back();
    refresh();
}

// Reached from the spin box and from the link in the header hint, but not while loadControls fills
// the box.
void CoordinateFormatDialog::skipLinesChanged()
{
    skipLines = skipLinesBox_->value();
    refresh();
}

// Reads both controls together, since either one may have changed. A ticked box with 100 typed
// starts at 100; with the number deleted it starts at 1.
void CoordinateFormatDialog::numberPointsChanged()
{
    bool ok = false;
    const qulonglong first = numberFromEdit_->text().toULongLong(&ok);
    if (numberPointsBox_->isChecked())
        format.NumberFrom = ok ? first : 1;
    else
        format.NumberFrom.reset();
    refresh();
}

// Changes the preview too: the summary says either that bad lines are passed over or that the
// import stops at the first one.
void CoordinateFormatDialog::keepGoingChanged()
{
    keepGoing = keepGoingBox_->isChecked();
    refresh();
}

void CoordinateFormatDialog::keepZerosChanged()
{
    format.KeepZeros = keepZerosBox_->isChecked();
    refresh();
}

// Item 1 is LF and any other state gives CR LF, matching the way loadControls selects the item.
void CoordinateFormatDialog::chooseLineEnd()
{
    format.LineEnd = lineEndGroup_->selectedIndex() == 1 ? "\n" : "\r\n";
    refresh();
}

// For an import the real work happens while the dialog is still open, so a failure returns to the
// layout with nothing stored. The dialog closes and the settings are written only after success.
void CoordinateFormatDialog::acceptLayout()
{
    // Checked again here, so the layout is tested even if this is reached without the OK button
    // being enabled.
    if (!problem().isEmpty())
        return;
    if (mode_ == Mode::Import && importer_) {
        // A line of the file named by a message is shown in the views
        // behind its box; the dialog stays open for the layout to be fixed.
        LineMessages messages(this, [this](int line, const QString& reason) { showFileLine(line, reason); });
        if (!importer_())
            return;
    }
    accept();
    // A store that cannot be written costs only the layout of the next run.
    writeStoredLayout(format);
    // The reading settings are written only by an import; an export does not show them.
    if (mode_ == Mode::Import)
        writeStoredReading(skipLines, keepGoing);
}

// Nothing is written to the store. The edits remain in format, but the next execute reads the
// stored values over them where the store has any.
void CoordinateFormatDialog::cancelEntries() { reject(); }
