// The field file window.
#pragma once

#include "DocumentWindow.h"

class TFldChildWin : public TMDIChild {
    Q_OBJECT
public:
    explicit TFldChildWin(QWidget* parent = nullptr);

    bool SaveAs() override;
    bool QuerySave() override;
    bool SendToCalculator(bool moreFiles) override;
    void UndoEdit() override;
    bool Save() override;
    void PrintDocument() override;
};
