#include "TextWindow.h"

TTxtChildWin::TTxtChildWin(QWidget* parent)
    : TMDIChild(DocumentKind::Text, QStringLiteral("   (Text File)"), QStringLiteral("Text files (*.txt *.TXT)"), parent)
{
}

bool TTxtChildWin::SaveAs() { return SaveAsDocument(); }
bool TTxtChildWin::QuerySave() { return QuerySaveDocument(); }

void TTxtChildWin::UndoEdit() { UndoDocument(); }
bool TTxtChildWin::Save() { return SaveDocument(); }
void TTxtChildWin::PrintDocument() { PrintWholeDocument(); }
