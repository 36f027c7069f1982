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

QString Latin(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

QSettings LayoutStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                     QLatin1String(SettingsApplication));
}

void ReadText(QSettings& store, const char* name, std::string& field)
{
    if (store.contains(QLatin1String(name)))
        field = Bytes(store.value(QLatin1String(name)).toString());
}

void ReadInteger(QSettings& store, const char* name, std::int32_t& field)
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
std::int32_t BoxNumber(const QLineEdit* box) { return box->text().toInt(); }

QLineEdit* DigitsBox(const char* name, int digits, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), box));
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 3) + 12);
    return box;
}

QLineEdit* FixedPitchView(const char* name, QWidget* parent)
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

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        grid->addWidget(button, i / columns, i % columns);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::Click);
}

int TRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = buttons_->button(index))
        button->setChecked(true);
}

QAbstractButton* TRadioGroup::Item(int index) const { return buttons_->button(index); }
int TRadioGroup::Count() const { return static_cast<int>(buttons_->buttons().size()); }

// ---------------------------------------------------------------- stored layout

void ReadStoredLayout(CrdFileFormat& layout)
{
    QSettings store = LayoutStore();
    ReadText(store, "Order", layout.Order);
    ReadText(store, "StringDelim", layout.StringDelim);
    ReadText(store, "DataDelim", layout.DataDelim);
    ReadText(store, "NullElevStrg", layout.NullElevStrg);
    ReadInteger(store, "Pwidth", layout.Pwidth);
    ReadInteger(store, "Nwidth", layout.Nwidth);
    ReadInteger(store, "Ewidth", layout.Ewidth);
    ReadInteger(store, "Zwidth", layout.Zwidth);
    ReadInteger(store, "Dwidth", layout.Dwidth);
    ReadInteger(store, "NEprec", layout.NEprec);
    ReadInteger(store, "Zprec", layout.Zprec);
}

bool WriteStoredLayout(const CrdFileFormat& layout)
{
    QSettings store = LayoutStore();
    store.setValue(QStringLiteral("Order"), Latin(layout.Order));
    store.setValue(QStringLiteral("StringDelim"), Latin(layout.StringDelim));
    store.setValue(QStringLiteral("DataDelim"), Latin(layout.DataDelim));
    store.setValue(QStringLiteral("NullElevStrg"), Latin(layout.NullElevStrg));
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

QString OrderTokens(const std::string& order)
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

TCrdFileFormatDlg& CrdFileFormatDlg(QWidget* near) { return OwnedDialog<TCrdFileFormatDlg>(near); }

// ---------------------------------------------------------------- the dialog

TCrdFileFormatDlg::TCrdFileFormatDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CrdFileFormatDlg"));
    setWindowTitle(QStringLiteral("Coordinate Import/Export File Format"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FileType = new TRadioGroup(QStringLiteral("File Type"),
                               {QStringLiteral("Comma Delimited"), QStringLiteral("Space Delimited"),
                                QStringLiteral("Fixed Width")},
                               3, this);
    FileType->setObjectName(QStringLiteral("FileType"));
    layout->addWidget(FileType);

    FixWidthGroup = new QGroupBox(QStringLiteral("Data Widths (for Fixed Width File Types)"), this);
    FixWidthGroup->setObjectName(QStringLiteral("FixWidthGroup"));
    auto* widths = new QGridLayout(FixWidthGroup);
    PointIDWidth = DigitsBox("PointIDWidth", 2, FixWidthGroup);
    NWidth = DigitsBox("NWidth", 2, FixWidthGroup);
    EWidth = DigitsBox("EWidth", 2, FixWidthGroup);
    ElevWidth = DigitsBox("ElevWidth", 2, FixWidthGroup);
    DescWidth = DigitsBox("DescWidth", 2, FixWidthGroup);
    const QStringList widthLabels{QStringLiteral("Point ID"), QStringLiteral("Northing"), QStringLiteral("Easting"),
                                  QStringLiteral("Elevation"), QStringLiteral("Description")};
    const QList<QLineEdit*> widthBoxes{PointIDWidth, NWidth, EWidth, ElevWidth, DescWidth};
    for (int i = 0; i < widthBoxes.size(); ++i) {
        widths->addWidget(new QLabel(widthLabels[i], FixWidthGroup), 0, i);
        widths->addWidget(widthBoxes[i], 1, i);
    }
    layout->addWidget(FixWidthGroup);

    GroupBox2 = new QGroupBox(QStringLiteral("Precision (digits beyond decimal)"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* precisions = new QHBoxLayout(GroupBox2);
    NEprec = DigitsBox("NEprec", 1, GroupBox2);
    ElevPrec = DigitsBox("ElevPrec", 1, GroupBox2);
    precisions->addWidget(new QLabel(QStringLiteral("N/E Precision"), GroupBox2));
    precisions->addWidget(NEprec);
    precisions->addSpacing(24);
    precisions->addWidget(new QLabel(QStringLiteral("Elevation Precision"), GroupBox2));
    precisions->addWidget(ElevPrec);
    precisions->addStretch();
    layout->addWidget(GroupBox2);

    StringDelim = new TRadioGroup(QStringLiteral("Text Delimiters"),
                                  {QStringLiteral("None"), QStringLiteral("\"Double Quote\""),
                                   QStringLiteral("'Single Quote'")},
                                  3, this);
    StringDelim->setObjectName(QStringLiteral("StringDelim"));
    layout->addWidget(StringDelim);

    NullElev = new TRadioGroup(QStringLiteral("Null Elevation Indicator"),
                               {QStringLiteral("Blank"), QStringLiteral("0"), QStringLiteral("NULL"),
                                QStringLiteral("Other")},
                               5, this);
    NullElev->setObjectName(QStringLiteral("NullElev"));
    NullElevOther = new QLineEdit(NullElev);
    NullElevOther->setObjectName(QStringLiteral("NullElevOther"));
    static_cast<QGridLayout*>(NullElev->layout())->addWidget(NullElevOther, 0, 4);
    layout->addWidget(NullElev);

    Order = new QGroupBox(QStringLiteral("Order of Data"), this);
    Order->setObjectName(QStringLiteral("Order"));
    auto* orderLayout = new QGridLayout(Order);
    auto button = [this](QPushButton*& member, const char* name, const QString& caption, void (TCrdFileFormatDlg::*handler)()) {
        member = new QPushButton(caption, Order);
        member->setObjectName(QLatin1String(name));
        member->setAutoDefault(false);
        connect(member, &QPushButton::clicked, this, handler);
    };
    button(PointID, "PointID", QStringLiteral("Point ID"), &TCrdFileFormatDlg::PointIDClick);
    button(Northing, "Northing", QStringLiteral("Northing"), &TCrdFileFormatDlg::NorthingClick);
    button(Easting, "Easting", QStringLiteral("Easting"), &TCrdFileFormatDlg::EastingClick);
    button(Elevation, "Elevation", QStringLiteral("Elevation"), &TCrdFileFormatDlg::ElevationClick);
    button(Description, "Description", QStringLiteral("Description"), &TCrdFileFormatDlg::DescriptionClick);
    button(Ignore, "Ignore", QStringLiteral("Ignore/Space"), &TCrdFileFormatDlg::IgnoreClick);
    button(BitBtn1, "BitBtn1", QStringLiteral("<--Back Sp"), &TCrdFileFormatDlg::BackSpaceClick);
    const QList<QPushButton*> orderButtons{PointID, Northing, Easting, Elevation, Description, Ignore, BitBtn1};
    for (int i = 0; i < orderButtons.size(); ++i)
        orderLayout->addWidget(orderButtons[i], 0, i);
    OrderEdit1 = FixedPitchView("OrderEdit1", Order);
    orderLayout->addWidget(OrderEdit1, 1, 0, 1, static_cast<int>(orderButtons.size()));
    layout->addWidget(Order);

    layout->addWidget(new QLabel(QStringLiteral("Sample Format"), this));
    SampleFormat = FixedPitchView("SampleFormat", this);
    layout->addWidget(SampleFormat);
    layout->addWidget(new QLabel(QStringLiteral("Sample Format (w/null elevation)"), this));
    SampleFormatNullEl = FixedPitchView("SampleFormatNullEl", this);
    layout->addWidget(SampleFormatNullEl);

    AddOkCancelRow(this, layout, OKBtn, CancelBtn);

    // Only the user's own choices and edits reach the layout: loading the
    // controls selects items and sets texts without any of these firing.
    connect(FileType, &TRadioGroup::Click, this, &TCrdFileFormatDlg::FileTypeClick);
    connect(StringDelim, &TRadioGroup::Click, this, &TCrdFileFormatDlg::StringDelimClick);
    connect(NullElev, &TRadioGroup::Click, this, &TCrdFileFormatDlg::NullElevClick);
    connect(NullElevOther, &QLineEdit::editingFinished, this, &TCrdFileFormatDlg::NullElevOtherExit);
    connect(PointIDWidth, &QLineEdit::editingFinished, this, &TCrdFileFormatDlg::PointIDWidthExit);
    connect(NWidth, &QLineEdit::editingFinished, this, &TCrdFileFormatDlg::NWidthExit);
    connect(EWidth, &QLineEdit::editingFinished, this, &TCrdFileFormatDlg::EWidthExit);
    connect(ElevWidth, &QLineEdit::editingFinished, this, &TCrdFileFormatDlg::ElevWidthExit);
    connect(DescWidth, &QLineEdit::editingFinished, this, &TCrdFileFormatDlg::DescWidthExit);
    connect(NEprec, &QLineEdit::textEdited, this, &TCrdFileFormatDlg::NEprecChange);
    connect(ElevPrec, &QLineEdit::textEdited, this, &TCrdFileFormatDlg::ElevPrecChange);
    connect(OKBtn, &QPushButton::clicked, this, &TCrdFileFormatDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TCrdFileFormatDlg::CancelBtnClick);
}

int TCrdFileFormatDlg::Execute()
{
    FormShow();
    setResult(QDialog::Rejected);
    return Dialogs().ShowModal(*this);
}

void TCrdFileFormatDlg::FormShow()
{
    const CrdFileFormat fileLayout;
    ParsePoint(samplePoint, SampleLine, fileLayout);
    ParsePoint(sampleNullPoint, SampleNullLine, fileLayout);
    ReadStoredLayout(format);
    LoadControls();
    RefreshSamples();
}

void TCrdFileFormatDlg::LoadControls()
{
    if (format.DataDelim == ",")
        FileType->SetItemIndex(0);
    else if (format.DataDelim == " ")
        FileType->SetItemIndex(1);
    else if (format.DataDelim.empty())
        FileType->SetItemIndex(2);

    PointIDWidth->setText(QString::number(format.Pwidth));
    NWidth->setText(QString::number(format.Nwidth));
    EWidth->setText(QString::number(format.Ewidth));
    ElevWidth->setText(QString::number(format.Zwidth));
    DescWidth->setText(QString::number(format.Dwidth));
    NEprec->setText(QString::number(format.NEprec));
    ElevPrec->setText(QString::number(format.Zprec));

    if (format.StringDelim.empty())
        StringDelim->SetItemIndex(0);
    else if (format.StringDelim == "\"")
        StringDelim->SetItemIndex(1);
    else if (format.StringDelim == "'")
        StringDelim->SetItemIndex(2);

    if (format.NullElevStrg.empty())
        NullElev->SetItemIndex(0);
    else if (format.NullElevStrg == "0")
        NullElev->SetItemIndex(1);
    else if (format.NullElevStrg == "NULL")
        NullElev->SetItemIndex(2);
    else
        NullElev->SetItemIndex(3);
    NullElevOther->setText(Latin(format.NullElevStrg));
}

void TCrdFileFormatDlg::RefreshSamples()
{
    SampleFormat->setText(Latin(FormatPoint(samplePoint, format)));
    SampleFormatNullEl->setText(Latin(FormatPoint(sampleNullPoint, format)));
    OrderEdit1->setText(OrderTokens(format.Order));
}

void TCrdFileFormatDlg::FileTypeClick()
{
    static const char* const delimiters[] = {",", " ", ""};
    const int index = FileType->ItemIndex();
    if (index >= 0 && index < 3)
        format.DataDelim = delimiters[index];
    RefreshSamples();
}

void TCrdFileFormatDlg::StringDelimClick()
{
    static const char* const delimiters[] = {"", "\"", "'"};
    const int index = StringDelim->ItemIndex();
    if (index >= 0 && index < 3)
        format.StringDelim = delimiters[index];
    RefreshSamples();
}

void TCrdFileFormatDlg::NullElevClick()
{
    static const char* const texts[] = {"", "0", "NULL"};
    const int index = NullElev->ItemIndex();
    if (index >= 0 && index < 3)
        format.NullElevStrg = texts[index];
    else if (index == 3)
        format.NullElevStrg = Bytes(NullElevOther->text());
    RefreshSamples();
}

void TCrdFileFormatDlg::NullElevOtherExit()
{
    // Whichever item is selected: the box is the text of the absent elevation.
    format.NullElevStrg = Bytes(NullElevOther->text());
    RefreshSamples();
}

void TCrdFileFormatDlg::PointIDWidthExit()
{
    format.Pwidth = BoxNumber(PointIDWidth);
    RefreshSamples();
}

void TCrdFileFormatDlg::NWidthExit()
{
    format.Nwidth = BoxNumber(NWidth);
    RefreshSamples();
}

void TCrdFileFormatDlg::EWidthExit()
{
    format.Ewidth = BoxNumber(EWidth);
    RefreshSamples();
}

void TCrdFileFormatDlg::ElevWidthExit()
{
    format.Zwidth = BoxNumber(ElevWidth);
    RefreshSamples();
}

void TCrdFileFormatDlg::DescWidthExit()
{
    format.Dwidth = BoxNumber(DescWidth);
    RefreshSamples();
}

void TCrdFileFormatDlg::NEprecChange()
{
    format.NEprec = BoxNumber(NEprec);
    RefreshSamples();
}

void TCrdFileFormatDlg::ElevPrecChange()
{
    format.Zprec = BoxNumber(ElevPrec);
    RefreshSamples();
}

void TCrdFileFormatDlg::AppendOrder(char letter)
{
    format.Order += letter;
    RefreshSamples();
}

void TCrdFileFormatDlg::PointIDClick() { AppendOrder('P'); }
void TCrdFileFormatDlg::NorthingClick() { AppendOrder('N'); }
void TCrdFileFormatDlg::EastingClick() { AppendOrder('E'); }
void TCrdFileFormatDlg::ElevationClick() { AppendOrder('Z'); }
void TCrdFileFormatDlg::DescriptionClick() { AppendOrder('D'); }
void TCrdFileFormatDlg::IgnoreClick() { AppendOrder('I'); }

void TCrdFileFormatDlg::BackSpaceClick()
{
    if (!format.Order.empty())
        format.Order.pop_back();
    RefreshSamples();
}

void TCrdFileFormatDlg::OKBtnClick()
{
    accept();
    // A store that cannot be written costs only the layout of the next run.
    WriteStoredLayout(format);
}

void TCrdFileFormatDlg::CancelBtnClick() { reject(); }
