/*
 * Reads line numbers out of message texts and uses them to take the user to the line concerned.
 * The parsers work on plain strings and return whether a text has the expected form.
 * `HeldMessages` and `LineMessages` become the receiver of user messages while they live: the one
 * stores what arrives, the other tries some of the parsers, then passes the message on or lists
 * repeated points in a dialog. Both put back the receiver they found, so they have to end in the
 * reverse of the order they began.
 */
#include "LineMessages.h"

#include "DocumentWindow.h"
#include "UiDialogs.h"
#include "link/SendTransfer.h"
#include "records/ProjectFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

constexpr std::string_view PartBreak = "\n\r";
constexpr std::string_view ErrorAtLine = "Error at line ";
constexpr std::string_view DuplicatesHeading = "Duplicate points!";

QString latin(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A run of digits that is the whole of `text`, as a line number.
bool readCount(std::string_view text, std::size_t& value)
{
    if (text.empty() || text.size() > 12)
        return false;
    // Twelve digits fit a 64-bit `size_t`. Callers may use `value` only on true: for "12a" it is
    // set to 12 before the leftover letter makes the result false.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "and 12 more" (ids), or " and 12 more" at the end of a list of lines.
bool readMore(std::string_view text, std::size_t& count)
{
    constexpr std::string_view And = "and ";
    constexpr std::string_view More = " more";
    // The text must be longer than both words together, or the length taken below would wrap
    // around. "and 12 more" has 11 characters; less 4 and 5, that leaves the 2 of "12".
    if (text.size() <= And.size() + More.size() || text.substr(0, And.size()) != And ||
        text.substr(text.size() - More.size()) != More)
        return false;
    return readCount(text.substr(And.size(), text.size() - And.size() - More.size()), count);
}

// The views point into `text`, which has to outlive them. There is at least one part, even for an
// empty text, and a break at the end adds an empty one.
std::vector<std::string_view> splitParts(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(PartBreak, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + PartBreak.size();
    }
}

// "2, 5 and 3 more" after an id's ": lines ".
bool readLineList(std::string_view text, RepeatedId& id)
{
    // For "2, 5 and 3 more" the tail "and 3 more" sets `moreLines` to 3, and "2, 5" is left for
    // the loop, which adds 2 and 5. On failure `id` may be half filled.
    const std::size_t andAt = text.find(" and ");
    if (andAt != std::string_view::npos) {
        if (!readMore(text.substr(andAt + 1), id.moreLines))
            return false;
        text = text.substr(0, andAt);
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(", ", start);
        std::size_t line = 0;
        if (!readCount(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start),
                       line) ||
            line == 0 || line > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return false;
        id.lines.push_back(static_cast<int>(line));
        if (comma == std::string_view::npos)
            return true;
        start = comma + 2;
    }
}

bool onInterfaceThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

bool parseLineMessage(const std::string& text, int& line, std::string& reason)
{
    std::string_view rest(text);
    if (rest.substr(0, ErrorAtLine.size()) != ErrorAtLine)
        return false;
    rest.remove_prefix(ErrorAtLine.size());
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    std::size_t number = 0;
    if (!readCount(rest.substr(0, digits), number) || number == 0 ||
        number > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    rest.remove_prefix(digits);
    if (!rest.empty() && rest[0] != '\n')
        return false;
    line = static_cast<int>(number);
    if (rest.substr(0, PartBreak.size()) == PartBreak)
        rest.remove_prefix(PartBreak.size());
    else if (!rest.empty())
        rest.remove_prefix(1);
    reason.assign(rest);
    return true;
}

bool parseLineIndexMessage(const std::string& text, int& line, std::string& reason)
{
    const std::size_t at = text.rfind(PartBreak);
    if (at == std::string::npos)
        return false;
    std::size_t index = 0;
    // The largest int is refused too, unlike in `parseLineMessage`: 1 is added to the index below,
    // and the sum must still fit.
    if (!readCount(std::string_view(text).substr(at + PartBreak.size()), index) ||
        index >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    // "Point Label greater than\n\r30 characters!", "Invalid Coordinate!\n\r":
    // the message's own breaks become spaces, an empty part goes.
    reason.clear();
    for (std::string_view part : splitParts(std::string_view(text).substr(0, at))) {
        if (part.empty())
            continue;
        if (!reason.empty())
            reason += ' ';
        reason += part;
    }
    if (reason.empty())
        return false;
    line = static_cast<int>(index + 1);
    return true;
}

// Accepts just the numbers 3 and 4, with nothing after them. The text carries no reason, so one is
// made from the key expected on that line: `FldFileKey` for 3, `CrdFileKey` for 4.
bool parseProjectLineStatus(const std::string& text, int& line, std::string& reason)
{
    const std::string_view prefix(ProjectErrorAtLineText);
    std::size_t number = 0;
    if (std::string_view(text).substr(0, prefix.size()) != prefix ||
        !readCount(std::string_view(text).substr(prefix.size()), number) || (number != 3 && number != 4))
        return false;
    line = static_cast<int>(number);
    reason = std::string(number == 3 ? FldFileKey : CrdFileKey) + " and a file name of at most " +
             std::to_string(MaxProjectFileName) + " characters expected";
    return true;
}

bool parseDuplicatesMessage(const std::string& text, std::vector<RepeatedId>& ids, std::size_t& moreIds)
{
    ids.clear();
    moreIds = 0;
    const std::vector<std::string_view> parts = splitParts(text);
    if (parts.front() != DuplicatesHeading)
        return false;
    constexpr std::string_view Lines = ": lines ";
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (i + 1 == parts.size() && readMore(parts[i], moreIds))
            break;
        // The last ": lines " is the warning's own: an id may hold the words.
        const std::size_t at = parts[i].rfind(Lines);
        if (at == std::string_view::npos)
            return false;
        RepeatedId id;
        id.id.assign(parts[i].substr(0, at));
        if (!readLineList(parts[i].substr(at + Lines.size()), id))
            return false;
        ids.push_back(std::move(id));
    }
    return true;
}

// ---------------------------------------------------------------- held messages

HeldMessages::HeldMessages() : previous_(&CurrentUserMessages()) { SetUserMessages(this); }

HeldMessages::~HeldMessages() { SetUserMessages(previous_); }

// Nothing is shown here: messages gather in `held` in the order they arrive, to be read before the
// object goes. The list is filled without a lock, so messages from other threads bypass it.
void HeldMessages::Show(MessageKind kind, const std::string& text)
{
    if (!onInterfaceThread()) {
        previous_->Show(kind, text);
        return;
    }
    held.emplace_back(kind, text);
}

// ---------------------------------------------------------------- line messages

LineMessages::LineMessages(QWidget* parent, GoToLine goToLine, bool lineIndexes, bool listDuplicates)
    : parent_(parent), goToLine_(std::move(goToLine)), lineIndexes_(lineIndexes), listDuplicates_(listDuplicates),
      previous_(&CurrentUserMessages())
{
    // `previous_` is taken in the initialiser list, before this call; the other way round it would
    // point to this object, and `Show` would call itself without end.
    SetUserMessages(this);
}

// The callback keeps a reference to the window, so the window has to outlive this object. Only a
// coordinate window has its messages searched for a line index at the end.
LineMessages::LineMessages(DocumentWindow& window, bool listDuplicates)
    : LineMessages(
          &window, [&window](int line, const QString& reason) { window.showLineProblem(line, reason); },
          window.kind == DocumentKind::Coordinate, listDuplicates)
{
}

LineMessages::~LineMessages() { SetUserMessages(previous_); }

// On the interface thread an error still reaches `previous_`; a line found in it only adds a jump
// beforehand. A warning that lists repeated points is replaced by the dialog, and `previous_` does
// not see it.
void LineMessages::Show(MessageKind kind, const std::string& text)
{
    if (!onInterfaceThread()) {
        previous_->Show(kind, text);
        return;
    }
    if (kind == MessageKind::Error) {
        int line = 0;
        std::string reason;
        if (goToLine_ && parseLineMessage(text, line, reason)) {
            // The line is in view, selected, behind the box that names it.
            const std::size_t end = reason.find(PartBreak);
            // A reason of several parts is cut to its first; without a break `end` is npos and the
            // whole reason stays. The box still gets the full text.
            goToLine_(line, latin(std::string_view(reason).substr(0, end)));
        } else if (goToLine_ && lineIndexes_ && parseLineIndexMessage(text, line, reason)) {
            goToLine_(line, latin(reason));
        }
        previous_->Show(kind, text);
        return;
    }
    std::vector<RepeatedId> ids;
    std::size_t moreIds = 0;
    // Without ids there is nothing to list, so a bare heading goes on to the ordinary box.
    if (listDuplicates_ && kind == MessageKind::Warning && parseDuplicatesMessage(text, ids, moreIds) &&
        !ids.empty()) {
        DuplicatePointsDialog dialog(ids, moreIds, parent_.data());
        // The dialog is the connection's context and lives on the stack, so the connection, with
        // the `this` it captures, ends with this call.
        if (goToLine_)
            QObject::connect(&dialog, &DuplicatePointsDialog::lineChosen, &dialog,
                             [this](int line, const QString& reason) { goToLine_(line, reason); });
        dialogs().showModal(dialog);
        return;
    }
    previous_->Show(kind, text);
}

// ---------------------------------------------------------------- duplicates

DuplicatePointsDialog::DuplicatePointsDialog(const std::vector<RepeatedId>& ids, std::size_t moreIds, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("duplicatePointsDialog"));
    setWindowTitle(QStringLiteral("Duplicate points"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    messageLabel_ = new QLabel(QStringLiteral("<b>") + latin(DuplicatesHeading) +
                                   QStringLiteral("</b><br>These point ids stand on more than one line.<br>"
                                                  "Double-click a line to go to it."),
                               this);
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setTextFormat(Qt::RichText);
    top->addWidget(messageLabel_, 1);
    layout->addLayout(top);

    lineTable_ = new QTableWidget(this);
    lineTable_->setObjectName(QStringLiteral("lineTable"));
    lineTable_->setColumnCount(2);
    lineTable_->setHorizontalHeaderLabels({QStringLiteral("Point ID"), QStringLiteral("Line")});
    lineTable_->verticalHeader()->hide();
    lineTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lineTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lineTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    lineTable_->setAlternatingRowColors(true);
    lineTable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lineTable_->verticalHeader()->setDefaultSectionSize(lineTable_->fontMetrics().height() + 6);
    int rows = 0;
    // Rows have to exist before `setItem` can fill them, so they are counted first: an id with two
    // lines and `moreLines` 3 takes three rows.
    for (const RepeatedId& id : ids)
        rows += static_cast<int>(id.lines.size()) + (id.moreLines > 0 ? 1 : 0);
    lineTable_->setRowCount(rows);
    int row = 0;
    // Both cells carry the line number; 0 marks an "and 3 more" row, which stands for no single
    // line, and `goToRow` does nothing there.
    auto put = [this](int r, int column, const QString& text, int line) {
        auto* item = new QTableWidgetItem(text);
        item->setData(Qt::UserRole, line);
        lineTable_->setItem(r, column, item);
    };
    for (const RepeatedId& id : ids) {
        for (int line : id.lines) {
            put(row, 0, latin(id.id), line);
            put(row, 1, QString::number(line), line);
            ++row;
        }
        if (id.moreLines > 0) {
            put(row, 0, latin(id.id), 0);
            put(row, 1, QStringLiteral("and %1 more").arg(id.moreLines), 0);
            ++row;
        }
    }
    lineTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lineTable_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(lineTable_, 1);
    if (moreIds > 0) {
        auto* more = new QLabel(QStringLiteral("and %1 more repeated ids").arg(moreIds), this);
        more->setObjectName(QStringLiteral("moreLabel"));
        layout->addWidget(more);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(lineTable_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { goToRow(r); });
    connect(lineTable_, &QTableWidget::cellActivated, this, [this](int r, int) { goToRow(r); });
    // Row height times rows plus 190 for the rest, up to 520. With a font height of 14 a row takes
    // 20: 3 rows give 250, and from 17 rows on the height stays at 520.
    resize(400, std::min(520, 190 + (lineTable_->fontMetrics().height() + 6) * rows));
}

int DuplicatePointsDialog::lineOfRow(int row) const
{
    const QTableWidgetItem* item = lineTable_->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void DuplicatePointsDialog::goToRow(int row)
{
    const int line = lineOfRow(row);
    if (line <= 0)
        return;
    Q_EMIT lineChosen(line, QStringLiteral("Duplicate point id ") + lineTable_->item(row, 0)->text());
}

// ---------------------------------------------------------------- skipped lines

SkippedLinesDialog::SkippedLinesDialog(const QString& file, const PointReadReport& report, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("skippedLinesDialog"));
    setWindowTitle(QStringLiteral("Lines not imported"));
    // Closing deletes the dialog, so it has to be created with `new`, and no pointer to it may be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    const qsizetype count = static_cast<qsizetype>(report.skipped.size());
    headingLabel_ = new QLabel(QStringLiteral("%1 %2 of %3 could not be read and %4 not imported:")
                                   .arg(count)
                                   .arg(count == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                                   .arg(file)
                                   .arg(count == 1 ? QStringLiteral("was") : QStringLiteral("were")),
                               this);
    headingLabel_->setObjectName(QStringLiteral("headingLabel"));
    headingLabel_->setWordWrap(true);
    layout->addWidget(headingLabel_);
    lineList_ = new QPlainTextEdit(this);
    lineList_->setObjectName(QStringLiteral("lineList"));
    lineList_->setReadOnly(true);
    // This has to follow `setReadOnly`, which sets interaction flags of its own; the keyboard flag
    // lets the text be selected without a mouse.
    lineList_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lineList_->setLineWrapMode(QPlainTextEdit::NoWrap);
    lineList_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lineList_->setPlainText(listText(report));
    layout->addWidget(lineList_, 1);
    if (report.headerTo != 0) {
        QString text = latin(HeaderHintText(report.headerFrom, report.headerTo, HeaderHint::Dialog));
        // The hint becomes a sentence of its own, with a capital and a full stop. It must hold at
        // least one character, as the first is changed in place.
        text[0] = text[0].toUpper();
        auto* hint = new QLabel(text + QLatin1Char('.'), this);
        hint->setObjectName(QStringLiteral("hintLabel"));
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    copyButton_ = new QPushButton(QStringLiteral("&Copy"), this);
    copyButton_->setObjectName(QStringLiteral("copyButton"));
    // An auto-default button takes over as the default while it has the focus; without this, Enter
    // after a copy would copy again instead of closing.
    copyButton_->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setDefault(true);
    buttons->addWidget(copyButton_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(copyButton_, &QPushButton::clicked, this, &SkippedLinesDialog::copyAll);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    resize(620, 360);
}

QString SkippedLinesDialog::listText(const PointReadReport& report)
{
    QString text;
    for (const SkippedLine& skipped : report.skipped)
        text += QStringLiteral("line ") + QString::number(skipped.line) + QStringLiteral(": ") + latin(skipped.reason) +
                QLatin1Char('\n');
    return text;
}

// Copies the whole list, whatever part of it is selected.
void SkippedLinesDialog::copyAll() { QApplication::clipboard()->setText(lineList_->toPlainText()); }
