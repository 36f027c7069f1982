// The coordinate file window. Its Tools menu is shown in the main menu bar while
// it is the active window.
#pragma once

#include "DocumentWindow.h"
#include "coords/CrdEngine.h"

class QAction;
class QMenu;
class QTabWidget;
class TCrdPlot;

class TCrdChildWin : public TMDIChild {
    Q_OBJECT
public:
    explicit TCrdChildWin(QWidget* parent = nullptr);

    bool SaveAs() override;
    bool QuerySave() override;
    // Every line must read as a point first; repeated ids only warn.
    bool SendToCalculator(bool moreFiles) override;
    void UndoEdit() override;
    bool Save() override;
    void PrintDocument() override;

    // The export command on this window: the points in a layout chosen in
    // the format dialog, to a file chosen in the save dialog.
    void ExportCoordFile();
    // Import into this new, empty window: true when a file was read; its
    // path is then in `chosenFile` and the window's FileName is the file's
    // name with ".CRD".
    bool ImportCoordFile(QString& chosenFile);

    // The points read from the lines; rebuilt by every command.
    CCrdEngine PointList;

    // "&Tools", owned by the window.
    QMenu* CrdMenu1 = nullptr;
    QAction* Inverse1 = nullptr;
    QAction* TranslationRotation1 = nullptr;
    QMenu* Sort1 = nullptr;
    QAction* Alphabetic1 = nullptr;
    QAction* Closesttopoint1 = nullptr;
    QAction* Reverse1 = nullptr;
    QAction* Plot1 = nullptr;

    // The text and the plot of its points, as two tabs.
    QTabWidget* Pages = nullptr;
    TCrdPlot* Plot = nullptr;

public Q_SLOTS:
    void Inverse1Click();
    void TranslationRotation1Click();
    void Alphabetic1Click();
    void Closesttopoint1Click();
    void Reverse1Click();
    // Shows the plot, or the text again.
    void Plot1Click(bool show);
};
