// The coordinate file window. Its Tools menu is shown in the main menu bar while
// it is the active window.
#pragma once

#include "ChildWin.h"

class QMenu;

class TCrdChildWin : public TMDIChild {
    Q_OBJECT
public:
    explicit TCrdChildWin(QWidget* parent = nullptr);

    bool SaveAs() override;
    bool QuerySave() override;
    bool SendToCalculator(bool moreFiles) override;
    void UndoEdit() override;
    bool Save() override;
    void PrintDocument() override;

    // "&Tools", owned by the window.
    QMenu* CrdMenu1 = nullptr;
};
