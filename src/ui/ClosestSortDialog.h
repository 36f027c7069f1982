// The point picker of the closest-to-point sort, and the point boxes that
// the coordinate tools share: drop-down lists of point ids in which an id
// can also be typed.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;

// A point box: editable, never adds what is typed to its entries, and
// completes case-sensitively so that a typed id keeps its letters' case.
// Empty, it shows "<Select Point>" as a placeholder, which typing replaces.
QComboBox* makePointBox(const char* name, QWidget* parent);
// Replaces the entries; the typed text is not kept.
void setPointEntries(QComboBox& box, const QStringList& ids);
// The box's own lookup: true when its text is one of its entries, the case
// of letters ignored.
bool isOneOfEntries(const QComboBox& box);

inline constexpr char SelectPointText[] = "<Select Point>";
// Empties a point box, so that it shows its placeholder.
void clearPointBox(QComboBox& box);

class ClosestSortDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClosestSortDialog(QWidget* parent = nullptr);

    // prepare(), then the dialog modally. QDialog::Accepted after OK.
    int execute();

    QComboBox* pointBox() const { return pointBox_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

public Q_SLOTS:
    void prepare();
    // Closes with OK only when the box holds one of its entries.
    void acceptPoint();

private:
    QFrame* pointFrame_ = nullptr;
    QLabel* promptLabel_ = nullptr;
    QComboBox* pointBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// The closest-sort dialog of the main window that `near` belongs to.
ClosestSortDialog& closestSortDialog(QWidget* near);
