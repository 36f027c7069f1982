// The project file window.
#pragma once

#include "DocumentWindow.h"

class TPrjChildWin : public TMDIChild {
    Q_OBJECT
public:
    explicit TPrjChildWin(QWidget* parent = nullptr);

    bool SaveAs() override;
    bool QuerySave() override;
    bool SendToCalculator(bool moreFiles) override;
    void UndoEdit() override;
    bool Save() override;
    void PrintDocument() override;
};
