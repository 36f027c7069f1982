// The plain text window; it cannot be sent to the calculator.
#pragma once

#include "DocumentWindow.h"

class TTxtChildWin : public TMDIChild {
    Q_OBJECT
public:
    explicit TTxtChildWin(QWidget* parent = nullptr);

    bool SaveAs() override;
    bool QuerySave() override;
    void UndoEdit() override;
    bool Save() override;
    void PrintDocument() override;
};
