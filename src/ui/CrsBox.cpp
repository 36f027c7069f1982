/*
 * Searches for coordinate reference systems while text is typed, lists the matches and describes
 * the one whose code is in the box. The text of the edit box is what drives the rest: typing,
 * setCode and pick change it, textChanged runs search, and search refills the list and ends in
 * describe. List items carry their code, name and area, so pick and describe need no second
 * search. An event filter on the edit box lets the arrows and Enter work on the list without
 * moving the focus.
 */
#include "CrsBox.h"

#include "exchange/PointExchange.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Roles under which search stores an entry on its list item. The closing "more" line sets none of
// them, so its code reads as an empty string.
constexpr int CodeRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
constexpr int AreaRole = Qt::UserRole + 2;

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

CrsBox::CrsBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("crsBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("crsEdit"));
    edit_->setPlaceholderText(QStringLiteral("A code or words of its name: 26915, utm 15n nad83"));
    edit_->setClearButtonEnabled(true);
    // The filter sees the keys before the line edit does, which is how eventFilter can take the
    // arrows and Enter.
    edit_->installEventFilter(this);
    matchList_ = new QListWidget(this);
    matchList_->setObjectName(QStringLiteral("crsMatchList"));
    matchList_->setUniformItemSizes(true);
    // A handful of lines: enough to choose among, without crowding the dialog.
    matchList_->setMinimumHeight(matchList_->fontMetrics().lineSpacing() * 6);
    nameLabel_ = new QLabel(this);
    nameLabel_->setObjectName(QStringLiteral("crsNameLabel"));
    nameLabel_->setWordWrap(true);
    nameLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a name and the start of its area, however narrow the
    // dialog is made: the list gives way, not the text.
    nameLabel_->setMinimumHeight(nameLabel_->fontMetrics().lineSpacing() * 3);
    nameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(edit_);
    column->addWidget(matchList_, 1);
    column->addWidget(nameLabel_);
    setFocusProxy(edit_);

    // The list and the label are brought up to date before codeChanged goes out, so a listener
    // that looks at them finds the state for the new text.
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        search();
        Q_EMIT codeChanged(code());
    });
    connect(matchList_, &QListWidget::itemActivated, this, &CrsBox::pick);
    connect(matchList_, &QListWidget::itemClicked, this, &CrsBox::pick);
    describe();
}

QString CrsBox::code() const { return edit_->text().trimmed(); }

void CrsBox::setCode(const QString& code)
{
    // QLineEdit emits no textChanged when the text stays the same, so the search is run by hand
    // here; codeChanged is then not emitted.
    if (edit_->text() == code)
        search();
    else
        edit_->setText(code);
}

void CrsBox::setEmptyText(const QString& text)
{
    emptyText_ = text;
    describe();
}

void CrsBox::search()
{
    matchList_->clear();
    // One more than the limit is requested just to learn whether more exist: 51 results show 50
    // and the "more" line, while exactly 50 show no extra line.
    const std::vector<CrsEntry> found = SearchCrs(code().toStdString(), MatchLimit + 1);
    for (std::size_t i = 0; i < found.size() && i < static_cast<std::size_t>(MatchLimit); ++i) {
        const CrsEntry& entry = found[i];
        auto* item = new QListWidgetItem(fromUtf8(entry.code) + QStringLiteral("  ") + fromUtf8(entry.name),
                                         matchList_);
        item->setData(CodeRole, fromUtf8(entry.code));
        item->setData(NameRole, fromUtf8(entry.name));
        item->setData(AreaRole, fromUtf8(entry.areaName));
        item->setToolTip(fromUtf8(entry.areaName));
    }
    if (found.size() > static_cast<std::size_t>(MatchLimit)) {
        auto* more = new QListWidgetItem(QStringLiteral("... and more: add words to narrow the search"), matchList_);
        // Without flags the line can be neither selected nor activated; pick and eventFilter test
        // for ItemIsSelectable to pass over it.
        more->setFlags(Qt::NoItemFlags);
    }
    if (matchList_->count() > 0 && (matchList_->item(0)->flags() & Qt::ItemIsSelectable))
        matchList_->setCurrentRow(0);
    describe();
}

void CrsBox::pick(QListWidgetItem* item)
{
    if (!item || !(item->flags() & Qt::ItemIsSelectable))
        return;
    // A changed text runs search at once, which clears the list and deletes `item`, so the item
    // must not be touched after this line.
    edit_->setText(item->data(CodeRole).toString());
    edit_->setFocus();
}

void CrsBox::describe()
{
    const QString typed = code();
    // Cleared first, so the area of an earlier match does not stay behind on the other messages.
    nameLabel_->setToolTip(QString());
    if (typed.isEmpty()) {
        nameLabel_->setText(emptyText_);
        return;
    }
    for (int i = 0; i < matchList_->count(); ++i) {
        const QListWidgetItem* item = matchList_->item(i);
        // The whole code must match, in either case: for an item with the code "EPSG:26915",
        // "epsg:26915" finds it but "26915" alone does not.
        if (item->data(CodeRole).toString().compare(typed, Qt::CaseInsensitive) != 0)
            continue;
        // PROJ's areas run on for lines ("... Canada - Manitoba; Nunavut;
        // ..."): the first sentence is shown, the whole in the tooltip.
        const QString area = item->data(AreaRole).toString();
        const QString region = area.section(QLatin1Char('.'), 0, 0);
        nameLabel_->setText(item->data(NameRole).toString() +
                            (region.isEmpty() ? QString() : QStringLiteral("; area of use: ") + region));
        nameLabel_->setToolTip(area);
        return;
    }
    nameLabel_->setText(matchList_->count() == 0 ? QStringLiteral("No projected CRS has a code or name like this.")
                                                 : QStringLiteral("Pick one of the matches, or type its code."));
}

bool CrsBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QListWidgetItem* current = matchList_->currentItem();
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            // The arrows walk the matches while the caret stays in the box.
            if (matchList_->count() > 0) {
                // With no current row (-1), Down gives 0 and Up gives -2, clamped to 0. At either
                // end the row stays where it is.
                const int row = std::clamp(matchList_->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1), 0,
                                           matchList_->count() - 1);
                // Down from the last match may land on the "more" line; the selection then stays,
                // but the key is still consumed.
                if (matchList_->item(row)->flags() & Qt::ItemIsSelectable)
                    matchList_->setCurrentRow(row);
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter takes the match first; once the box holds a code, Enter
            // is the dialog's again.
            if (current && (current->flags() & Qt::ItemIsSelectable)
                && current->data(CodeRole).toString().compare(code(), Qt::CaseInsensitive) != 0) {
                pick(current);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
