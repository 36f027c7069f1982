/*
 * Binds the coordinate document kind, its caption text and its *.crd filter to the shared document
 * window, and forwards each overridden command to one of that base's document routines.
 */
#include "CrdChild.h"

#include <QMenu>

TCrdChildWin::TCrdChildWin(QWidget* parent)
    : TMDIChild(DocumentKind::Coordinate, QStringLiteral("   (Coordinate File)"), QStringLiteral("Coordinate files (*.crd *.CRD)"), parent)
{
    // With the window as parent, Qt deletes the menu together with it.
    CrdMenu1 = new QMenu(QStringLiteral("&Tools"), this);
    CrdMenu1->setObjectName(QStringLiteral("CrdMenu1"));
}

bool TCrdChildWin::SaveAs() { return SaveAsDocument(); }
bool TCrdChildWin::QuerySave() { return QuerySaveDocument(); }
bool TCrdChildWin::SendToCalculator(bool moreFiles) { return SendCheckedDocument(moreFiles); }
void TCrdChildWin::UndoEdit() { UndoDocument(); }
bool TCrdChildWin::Save() { return SaveDocument(); }
void TCrdChildWin::PrintDocument() { PrintWholeDocument(); }
