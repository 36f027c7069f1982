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
QComboBox* MakePointBox(const char* name, QWidget* parent);
// Replaces the entries; the typed text is not kept.
void SetPointEntries(QComboBox& box, const QStringList& ids);
// The box's own lookup: true when its text is one of its entries, the case
// of letters ignored.
bool IsOneOfEntries(const QComboBox& box);

inline constexpr char SelectPointText[] = "<Select Point>";

class TCloseSortDlg1 : public QDialog {
    Q_OBJECT
public:
    explicit TCloseSortDlg1(QWidget* parent = nullptr);

    // FormShow, then the dialog modally. QDialog::Accepted after OK.
    int Execute();

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public Q_SLOTS:
    void FormShow();
    // Closes with OK only when the box holds one of its entries.
    void OKBtnClick();
};

// The closest-sort dialog of the main window that `near` belongs to.
TCloseSortDlg1& CloseSortDlg1(QWidget* near);
