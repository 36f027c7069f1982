/*
 * Fixes the document kind, title and file filter at construction, then forwards each window
 * command to a DocumentWindow helper and hands any result back unchanged, adding no state.
 */
#include "ProjectWindow.h"

ProjectWindow::ProjectWindow(QWidget* parent)
    : DocumentWindow(DocumentKind::Project, QStringLiteral("Project File"),
                     QStringLiteral("Project files (*.prj *.PRJ)"), parent)
{
}

bool ProjectWindow::saveAs() { return saveDocumentAs(); }
bool ProjectWindow::querySave() { return querySaveDocument(); }
bool ProjectWindow::sendToCalculator(bool moreFiles) { return sendCheckedDocument(moreFiles); }
void ProjectWindow::undoEdit() { undoDocument(); }
bool ProjectWindow::save() { return saveDocument(); }
void ProjectWindow::printDocument() { printWholeDocument(); }
