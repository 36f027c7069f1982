// The field file window.
#pragma once

#include "DocumentWindow.h"

// Holds no state of its own: each override passes its call, with any argument and result, straight
// on.
class FieldWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit FieldWindow(QWidget* parent = nullptr);

    bool saveAs() override;
    bool querySave() override;
    bool sendToCalculator(bool moreFiles) override;
    void undoEdit() override;
    bool save() override;
    void printDocument() override;
};
