// Pieces that several dialogs build the same way: the OK and Cancel row at the
// bottom of a form, and a status label with its progress bar.
#pragma once

class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QString;
class QWidget;

// Appends a right-aligned row with "OK" (the default button, objectName
// "okButton") and "Cancel" ("cancelButton") to `layout`.
void addOkCancelRow(QWidget* dialog, QBoxLayout* layout, QPushButton*& okBtn, QPushButton*& cancelBtn);

// Shows a transfer's status and progress; a maximum of 0 still shows an
// empty bar, never Qt's busy indicator.
void showStatusAndProgress(QLabel* label, QProgressBar* bar, const QString& status, int maximum, int position);
