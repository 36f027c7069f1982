/*
 * Sets up a document window for field files: the constructor hands the base its kind, name and
 * file filter, and each override forwards to one general document helper.
 */
#include "FieldWindow.h"

FieldWindow::FieldWindow(QWidget* parent)
    : DocumentWindow(DocumentKind::Field, QStringLiteral("Field File"),
                     QStringLiteral("Field files (*.fld *.FLD)"), parent)
{
}

bool FieldWindow::saveAs() { return saveDocumentAs(); }
bool FieldWindow::querySave() { return querySaveDocument(); }
bool FieldWindow::sendToCalculator(bool moreFiles) { return sendCheckedDocument(moreFiles); }
void FieldWindow::undoEdit() { undoDocument(); }
bool FieldWindow::save() { return saveDocument(); }
void FieldWindow::printDocument() { printWholeDocument(); }
