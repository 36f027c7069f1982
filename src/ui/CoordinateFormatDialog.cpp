#include "CoordinateFormatDialog.h"

#include "DialogButtons.h"
#include "OwnedDialog.h"
#include "Settings.h"
#include "UiDialogs.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

QString latin(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
std::string latin1Bytes(const QString& text) { return text.toLatin1().toStdString(); }

QSettings layoutStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                     QLatin1String(SettingsApplication));
}

void readText(QSettings& store, const char* name, std::string& field)
{
    if (store.contains(QLatin1String(name)))
        field = latin1Bytes(store.value(QLatin1String(name)).toString());
}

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

// The number in a digits-only box; an emptied box counts as 0.
std::int32_t boxNumber(const QLineEdit* box) { return box->text().toInt(); }

QLineEdit* digitsBox(const char* name, int digits, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), box));
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 3) + 12);
    return box;
}

QLineEdit* fixedPitchView(const char* name, QWidget* parent)
{
    auto* view = new QLineEdit(parent);
    view->setObjectName(QLatin1String(name));
    view->setReadOnly(true);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setMinimumWidth(view->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 80);
    return view;
}

} // namespace

// ---------------------------------------------------------------- radio group

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        grid->addWidget(button, i / columns, i % columns);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
}

int RadioGroup::selectedIndex() const { return buttons_->checkedId(); }

void RadioGroup::setSelectedIndex(int index)
{
    if (QAbstractButton* button = buttons_->button(index))
        button->setChecked(true);
}

QAbstractButton* RadioGroup::itemButton(int index) const { return buttons_->button(index); }
int RadioGroup::count() const { return static_cast<int>(buttons_->buttons().size()); }

// ---------------------------------------------------------------- stored layout

void readStoredLayout(CrdFileFormat& layout)
{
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
}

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
    store.sync();
    return store.status() == QSettings::NoError;
}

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
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    fileTypeGroup_ = new RadioGroup(QStringLiteral("File Type"),
                               {QStringLiteral("Comma Delimited"), QStringLiteral("Space Delimited"),
                                QStringLiteral("Fixed Width")},
                               3, this);
    fileTypeGroup_->setObjectName(QStringLiteral("fileTypeGroup"));
    layout->addWidget(fileTypeGroup_);

    fixedWidthGroup_ = new QGroupBox(QStringLiteral("Data Widths (for Fixed Width File Types)"), this);
    fixedWidthGroup_->setObjectName(QStringLiteral("fixedWidthGroup"));
    auto* widths = new QGridLayout(fixedWidthGroup_);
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
    layout->addWidget(fixedWidthGroup_);

    precisionGroup_ = new QGroupBox(QStringLiteral("Precision (digits beyond decimal)"), this);
    precisionGroup_->setObjectName(QStringLiteral("precisionGroup"));
    auto* precisions = new QHBoxLayout(precisionGroup_);
    northEastPrecisionEdit_ = digitsBox("northEastPrecisionEdit", 1, precisionGroup_);
    elevationPrecisionEdit_ = digitsBox("elevationPrecisionEdit", 1, precisionGroup_);
    precisions->addWidget(new QLabel(QStringLiteral("N/E Precision"), precisionGroup_));
    precisions->addWidget(northEastPrecisionEdit_);
    precisions->addSpacing(24);
    precisions->addWidget(new QLabel(QStringLiteral("Elevation Precision"), precisionGroup_));
    precisions->addWidget(elevationPrecisionEdit_);
    precisions->addStretch();
    layout->addWidget(precisionGroup_);

    textDelimiterGroup_ = new RadioGroup(QStringLiteral("Text Delimiters"),
                                  {QStringLiteral("None"), QStringLiteral("\"Double Quote\""),
                                   QStringLiteral("'Single Quote'")},
                                  3, this);
    textDelimiterGroup_->setObjectName(QStringLiteral("textDelimiterGroup"));
    layout->addWidget(textDelimiterGroup_);

    nullElevationGroup_ = new RadioGroup(QStringLiteral("Null Elevation Indicator"),
                               {QStringLiteral("Blank"), QStringLiteral("0"), QStringLiteral("NULL"),
                                QStringLiteral("Other")},
                               5, this);
    nullElevationGroup_->setObjectName(QStringLiteral("nullElevationGroup"));
    nullElevationOtherEdit_ = new QLineEdit(nullElevationGroup_);
    nullElevationOtherEdit_->setObjectName(QStringLiteral("nullElevationOtherEdit"));
    static_cast<QGridLayout*>(nullElevationGroup_->layout())->addWidget(nullElevationOtherEdit_, 0, 4);
    layout->addWidget(nullElevationGroup_);

    orderGroup_ = new QGroupBox(QStringLiteral("Order of Data"), this);
    orderGroup_->setObjectName(QStringLiteral("orderGroup"));
    auto* orderLayout = new QGridLayout(orderGroup_);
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
    button(backSpaceButton_, "backSpaceButton", QStringLiteral("<--Back Sp"), &CoordinateFormatDialog::removeLastField);
    const QList<QPushButton*> orderButtons{pointIdButton_,     northingButton_, eastingButton_,  elevationButton_,
                                           descriptionButton_, ignoreButton_,   backSpaceButton_};
    for (int i = 0; i < orderButtons.size(); ++i)
        orderLayout->addWidget(orderButtons[i], 0, i);
    orderView_ = fixedPitchView("orderView", orderGroup_);
    orderLayout->addWidget(orderView_, 1, 0, 1, static_cast<int>(orderButtons.size()));
    layout->addWidget(orderGroup_);

    layout->addWidget(new QLabel(QStringLiteral("Sample Format"), this));
    sampleView_ = fixedPitchView("sampleView", this);
    layout->addWidget(sampleView_);
    layout->addWidget(new QLabel(QStringLiteral("Sample Format (w/null elevation)"), this));
    sampleNullElevationView_ = fixedPitchView("sampleNullElevationView", this);
    layout->addWidget(sampleNullElevationView_);

    addOkCancelRow(this, layout, okButton_, cancelButton_);

    // Only the user's own choices and edits reach the layout: loading the
    // controls selects items and sets texts without any of these firing.
    connect(fileTypeGroup_, &RadioGroup::itemClicked, this, &CoordinateFormatDialog::chooseFileType);
    connect(textDelimiterGroup_, &RadioGroup::itemClicked, this, &CoordinateFormatDialog::chooseTextDelimiter);
    connect(nullElevationGroup_, &RadioGroup::itemClicked, this, &CoordinateFormatDialog::chooseNullElevation);
    connect(nullElevationOtherEdit_, &QLineEdit::editingFinished, this,
            &CoordinateFormatDialog::nullElevationTextEntered);
    connect(pointIdWidthEdit_, &QLineEdit::editingFinished, this, &CoordinateFormatDialog::pointIdWidthEntered);
    connect(northingWidthEdit_, &QLineEdit::editingFinished, this, &CoordinateFormatDialog::northingWidthEntered);
    connect(eastingWidthEdit_, &QLineEdit::editingFinished, this, &CoordinateFormatDialog::eastingWidthEntered);
    connect(elevationWidthEdit_, &QLineEdit::editingFinished, this, &CoordinateFormatDialog::elevationWidthEntered);
    connect(descriptionWidthEdit_, &QLineEdit::editingFinished, this, &CoordinateFormatDialog::descriptionWidthEntered);
    connect(northEastPrecisionEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::northEastPrecisionChanged);
    connect(elevationPrecisionEdit_, &QLineEdit::textEdited, this, &CoordinateFormatDialog::elevationPrecisionChanged);
    connect(okButton_, &QPushButton::clicked, this, &CoordinateFormatDialog::acceptLayout);
    connect(cancelButton_, &QPushButton::clicked, this, &CoordinateFormatDialog::cancelEntries);
}

int CoordinateFormatDialog::execute()
{
    prepare();
    setResult(QDialog::Rejected);
    return dialogs().showModal(*this);
}

void CoordinateFormatDialog::prepare()
{
    const CrdFileFormat fileLayout;
    ParsePoint(samplePoint, SampleLine, fileLayout);
    ParsePoint(sampleNullPoint, SampleNullLine, fileLayout);
    readStoredLayout(format);
    loadControls();
    refreshSamples();
}

void CoordinateFormatDialog::loadControls()
{
    if (format.DataDelim == ",")
        fileTypeGroup_->setSelectedIndex(0);
    else if (format.DataDelim == " ")
        fileTypeGroup_->setSelectedIndex(1);
    else if (format.DataDelim.empty())
        fileTypeGroup_->setSelectedIndex(2);

    pointIdWidthEdit_->setText(QString::number(format.Pwidth));
    northingWidthEdit_->setText(QString::number(format.Nwidth));
    eastingWidthEdit_->setText(QString::number(format.Ewidth));
    elevationWidthEdit_->setText(QString::number(format.Zwidth));
    descriptionWidthEdit_->setText(QString::number(format.Dwidth));
    northEastPrecisionEdit_->setText(QString::number(format.NEprec));
    elevationPrecisionEdit_->setText(QString::number(format.Zprec));

    if (format.StringDelim.empty())
        textDelimiterGroup_->setSelectedIndex(0);
    else if (format.StringDelim == "\"")
        textDelimiterGroup_->setSelectedIndex(1);
    else if (format.StringDelim == "'")
        textDelimiterGroup_->setSelectedIndex(2);

    if (format.NullElevStrg.empty())
        nullElevationGroup_->setSelectedIndex(0);
    else if (format.NullElevStrg == "0")
        nullElevationGroup_->setSelectedIndex(1);
    else if (format.NullElevStrg == "NULL")
        nullElevationGroup_->setSelectedIndex(2);
    else
        nullElevationGroup_->setSelectedIndex(3);
    nullElevationOtherEdit_->setText(latin(format.NullElevStrg));
}

void CoordinateFormatDialog::refreshSamples()
{
    sampleView_->setText(latin(FormatPoint(samplePoint, format)));
    sampleNullElevationView_->setText(latin(FormatPoint(sampleNullPoint, format)));
    orderView_->setText(orderTokens(format.Order));
}

void CoordinateFormatDialog::chooseFileType()
{
    static const char* const delimiters[] = {",", " ", ""};
    const int index = fileTypeGroup_->selectedIndex();
    if (index >= 0 && index < 3)
        format.DataDelim = delimiters[index];
    refreshSamples();
}

void CoordinateFormatDialog::chooseTextDelimiter()
{
    static const char* const delimiters[] = {"", "\"", "'"};
    const int index = textDelimiterGroup_->selectedIndex();
    if (index >= 0 && index < 3)
        format.StringDelim = delimiters[index];
    refreshSamples();
}

void CoordinateFormatDialog::chooseNullElevation()
{
    static const char* const texts[] = {"", "0", "NULL"};
    const int index = nullElevationGroup_->selectedIndex();
    if (index >= 0 && index < 3)
        format.NullElevStrg = texts[index];
    else if (index == 3)
        format.NullElevStrg = latin1Bytes(nullElevationOtherEdit_->text());
    refreshSamples();
}

void CoordinateFormatDialog::nullElevationTextEntered()
{
    // Whichever item is selected: the box is the text of the absent elevation.
    format.NullElevStrg = latin1Bytes(nullElevationOtherEdit_->text());
    refreshSamples();
}

void CoordinateFormatDialog::pointIdWidthEntered()
{
    format.Pwidth = boxNumber(pointIdWidthEdit_);
    refreshSamples();
}

void CoordinateFormatDialog::northingWidthEntered()
{
    format.Nwidth = boxNumber(northingWidthEdit_);
    refreshSamples();
}

void CoordinateFormatDialog::eastingWidthEntered()
{
    format.Ewidth = boxNumber(eastingWidthEdit_);
    refreshSamples();
}

void CoordinateFormatDialog::elevationWidthEntered()
{
    format.Zwidth = boxNumber(elevationWidthEdit_);
    refreshSamples();
}

void CoordinateFormatDialog::descriptionWidthEntered()
{
    format.Dwidth = boxNumber(descriptionWidthEdit_);
    refreshSamples();
}

void CoordinateFormatDialog::northEastPrecisionChanged()
{
    format.NEprec = boxNumber(northEastPrecisionEdit_);
    refreshSamples();
}

void CoordinateFormatDialog::elevationPrecisionChanged()
{
    format.Zprec = boxNumber(elevationPrecisionEdit_);
    refreshSamples();
}

void CoordinateFormatDialog::appendOrder(char letter)
{
    format.Order += letter;
    refreshSamples();
}

void CoordinateFormatDialog::appendPointId() { appendOrder('P'); }
void CoordinateFormatDialog::appendNorthing() { appendOrder('N'); }
void CoordinateFormatDialog::appendEasting() { appendOrder('E'); }
void CoordinateFormatDialog::appendElevation() { appendOrder('Z'); }
void CoordinateFormatDialog::appendDescription() { appendOrder('D'); }
void CoordinateFormatDialog::appendIgnored() { appendOrder('I'); }

void CoordinateFormatDialog::removeLastField()
{
    if (!format.Order.empty())
        format.Order.pop_back();
    refreshSamples();
}

void CoordinateFormatDialog::acceptLayout()
{
    accept();
    // A store that cannot be written costs only the layout of the next run.
    writeStoredLayout(format);
}

void CoordinateFormatDialog::cancelEntries() { reject(); }
