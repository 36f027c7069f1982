// The project file window.
#pragma once

#include "DocumentWindow.h"

// Binds the window commands to DocumentWindow's shared routines, so a change to those routines
// changes this window too.
class ProjectWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit ProjectWindow(QWidget* parent = nullptr);

    bool saveAs() override;
    bool querySave() override;
    bool sendToCalculator(bool moreFiles) override;
    void undoEdit() override;
    bool save() override;
    void printDocument() override;
};
