#include "ProjectWindow.h"

TPrjChildWin::TPrjChildWin(QWidget* parent)
    : TMDIChild(DocumentKind::Project, QStringLiteral("   (Project File)"), QStringLiteral("Project files (*.prj *.PRJ)"), parent)
{
}

bool TPrjChildWin::SaveAs() { return SaveAsDocument(); }
bool TPrjChildWin::QuerySave() { return QuerySaveDocument(); }
bool TPrjChildWin::SendToCalculator(bool moreFiles) { return SendCheckedDocument(moreFiles); }
void TPrjChildWin::UndoEdit() { UndoDocument(); }
bool TPrjChildWin::Save() { return SaveDocument(); }
void TPrjChildWin::PrintDocument() { PrintWholeDocument(); }
