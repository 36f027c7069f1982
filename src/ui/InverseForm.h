// The inverse form: azimuth, horizontal and vertical distance between two
// points of a coordinate window, recomputed whenever a point box changes.
#pragma once

#include <QDialog>

class CCrdEngine;
class QComboBox;
class QLabel;

class TCogoForm : public QDialog {
    Q_OBJECT
public:
    explicit TCogoForm(QWidget* parent = nullptr);

    // FormShow, then the form modally.
    int Execute();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* StartBox = nullptr;
    QComboBox* EndBox = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* AzText = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* DistText = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* VDistText = nullptr;

    // The point list of the window that opened the form; set before every
    // showing. Texts that name no point of it give empty results.
    const CCrdEngine* engine = nullptr;

public Q_SLOTS:
    void FormShow();
    void Recompute();
    void StartBoxChange();
    void StartBoxExit();
    void EndBoxChange();
    void EndBoxExit();
};

// The inverse form of the main window that `near` belongs to.
TCogoForm& CogoForm(QWidget* near);
