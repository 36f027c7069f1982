#include "FieldWindow.h"

TFldChildWin::TFldChildWin(QWidget* parent)
    : TMDIChild(DocumentKind::Field, QStringLiteral("   (Field File)"), QStringLiteral("Field files (*.fld *.FLD)"), parent)
{
}

bool TFldChildWin::SaveAs() { return SaveAsDocument(); }
bool TFldChildWin::QuerySave() { return QuerySaveDocument(); }
bool TFldChildWin::SendToCalculator(bool moreFiles) { return SendCheckedDocument(moreFiles); }
void TFldChildWin::UndoEdit() { UndoDocument(); }
bool TFldChildWin::Save() { return SaveDocument(); }
void TFldChildWin::PrintDocument() { PrintWholeDocument(); }
