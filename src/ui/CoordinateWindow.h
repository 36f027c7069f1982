// The coordinate file window. Its Tools menu is shown in the main menu bar while
// it is the active window.
#pragma once

#include "DocumentWindow.h"
#include "coords/CrdCommands.h"
#include "coords/CrdEngine.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class PlotView;

class CoordinateWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit CoordinateWindow(QWidget* parent = nullptr);

    bool saveAs() override;
    bool querySave() override;
    // Every line must read as a point first; repeated ids only warn.
    bool sendToCalculator(bool moreFiles) override;
    void undoEdit() override;
    bool save() override;
    // The plot while it is shown, otherwise the text.
    void printDocument() override;
    // The text tab, in front of the plot.
    void showText() override;

    // The export command on this window: the points in a layout chosen in
    // the format dialog, to a file chosen in the save dialog.
    void exportCoordinateFile();
    // Import into this new, empty window: the file chosen first, then its
    // layout in the format dialog, which shows the file. True when a file
    // was read; its path is then in `chosenFile` and the window's fileName
    // is the file's name with ".CRD". Lines passed over are listed in a
    // window of their own.
    bool importCoordinateFile(QString& chosenFile);

    // The points read from the lines; rebuilt by every command.
    CCrdEngine pointList;
    // Rebuilds pointList from the lines; false after a bad line was shown
    // (and selected). Repeated ids only warn.
    bool rebuildPoints(PointLines* pointLines = nullptr);

    // "T&ools" (Alt+O: Alt+T is the Transfer menu), owned by the window.
    QMenu* toolsMenu() const { return toolsMenu_; }
    QAction* inverseAction() const { return inverseAction_; }
    QAction* transformAction() const { return transformAction_; }
    QMenu* sortMenu() const { return sortMenu_; }
    QAction* sortAlphabeticallyAction() const { return sortAlphabeticallyAction_; }
    QAction* sortClosestToPointAction() const { return sortClosestToPointAction_; }
    QAction* reverseOrderAction() const { return reverseOrderAction_; }
    QAction* sortNaturallyAction() const { return sortNaturallyAction_; }
    QAction* plotAction() const { return plotAction_; }
    QAction* savePlotAction() const { return savePlotAction_; }
    QAction* printPlotAction() const { return printPlotAction_; }

    // The text and the plot of its points, as two tabs; the plot's tab
    // holds the plot above a line naming its keys and clicks.
    QTabWidget* tabs() const { return tabs_; }
    QWidget* plotPage() const { return plotPage_; }
    PlotView* plotView() const { return plotView_; }
    QLabel* plotHintLabel() const { return plotHintLabel_; }

public Q_SLOTS:
    void showInverse();
    void transformPoints();
    void sortAlphabetically();
    void sortClosestToPoint();
    void reverseOrder();
    // Ids as a surveyor counts them: 1, 2, 10, P2, P10.
    void sortNaturally();
    // Shows the plot, or the text again.
    void showPlot(bool show);
    // The plot as a PNG image or an SVG drawing, to a file chosen in the
    // save dialog.
    void savePlot();
    void printPlot();

private:
    // Sort > Alphabetic and Reverse: the lines in the new order, rewritten.
    void sortLines(SortKind kind);

    QMenu* toolsMenu_ = nullptr;
    QAction* inverseAction_ = nullptr;
    QAction* transformAction_ = nullptr;
    QMenu* sortMenu_ = nullptr;
    QAction* sortAlphabeticallyAction_ = nullptr;
    QAction* sortClosestToPointAction_ = nullptr;
    QAction* reverseOrderAction_ = nullptr;
    QAction* sortNaturallyAction_ = nullptr;
    QAction* plotAction_ = nullptr;
    QAction* savePlotAction_ = nullptr;
    QAction* printPlotAction_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* plotPage_ = nullptr;
    PlotView* plotView_ = nullptr;
    QLabel* plotHintLabel_ = nullptr;
};
