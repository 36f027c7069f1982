// The inverse form: azimuth, horizontal and vertical distance between two
// points of a coordinate window, recomputed whenever a point box changes.
#pragma once

#include <QDialog>

class CCrdEngine;
class PointLines;
class QComboBox;
class QLabel;

class InverseForm : public QDialog {
    Q_OBJECT
public:
    explicit InverseForm(QWidget* parent = nullptr);

    // prepare(), then the form modally.
    int execute();

    QComboBox* startBox() const { return startBox_; }
    QComboBox* endBox() const { return endBox_; }
    QLabel* azimuthLabel() const { return azimuthLabel_; }
    QLabel* horizontalDistanceLabel() const { return horizontalDistanceLabel_; }
    QLabel* verticalDistanceLabel() const { return verticalDistanceLabel_; }
    // Below the results, shown only when two points are too far apart for
    // their inverse to be a number: "Error at line N" (the end point's line)
    // and "Value out of range!", as the command line says it.
    QLabel* problemLabel() const { return problemLabel_; }

    // The point list of the window that opened the form; set before every
    // showing. Texts that name no point of it give empty results.
    const CCrdEngine* engine = nullptr;
    // The lines its points came from; set with it.
    const PointLines* pointLines = nullptr;

public Q_SLOTS:
    void prepare();
    void recompute();
    void startPointChanged();
    void startPointEntered();
    void endPointChanged();
    void endPointEntered();

private:
    QLabel* startCaption_ = nullptr;
    QLabel* endCaption_ = nullptr;
    QComboBox* startBox_ = nullptr;
    QComboBox* endBox_ = nullptr;
    QLabel* azimuthCaption_ = nullptr;
    QLabel* azimuthLabel_ = nullptr;
    QLabel* horizontalDistanceCaption_ = nullptr;
    QLabel* horizontalDistanceLabel_ = nullptr;
    QLabel* verticalDistanceCaption_ = nullptr;
    QLabel* verticalDistanceLabel_ = nullptr;
    QLabel* problemLabel_ = nullptr;
};

// The inverse form of the main window that `near` belongs to.
InverseForm& inverseForm(QWidget* near);
