// The plain text window; it cannot be sent to the calculator.
#pragma once

#include "DocumentWindow.h"

class TextWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit TextWindow(QWidget* parent = nullptr);

    bool saveAs() override;
    bool querySave() override;
    void undoEdit() override;
    bool save() override;
    void printDocument() override;
};
