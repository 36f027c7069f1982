// The find bar of a document window: a line of text to look for, next and
// previous, and whether the letters' case must match. It sits below the
// window's text and selects each match in the window's editor.
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class LineEditor;

// Looks for `text` in the editor's lines and selects the match: forward from
// the end of the selection (or the caret), backward from its start, going
// round the end of the text once. `wrapped` tells whether it went round.
// False, with the selection unchanged, when the text is nowhere.
bool findInEditor(LineEditor& editor, const QString& text, bool forward, Qt::CaseSensitivity sensitivity,
                  bool& wrapped);

class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(LineEditor* editor, QWidget* parent = nullptr);

    QLineEdit* findEdit() const { return findEdit_; }
    QCheckBox* matchCaseBox() const { return matchCaseBox_; }
    QToolButton* nextButton() const { return nextButton_; }
    QToolButton* previousButton() const { return previousButton_; }
    QToolButton* closeButton() const { return closeButton_; }
    // "Not found", or that the search went round the end; empty otherwise.
    QLabel* resultLabel() const { return resultLabel_; }

public Q_SLOTS:
    // Shows the bar with the focus in its text, which a selection within one
    // line replaces.
    void open();
    // False when the text is not found or is empty (the bar is then shown).
    bool findNext();
    bool findPrevious();
    // Hides the bar and gives the focus back to the text.
    void close();

Q_SIGNALS:
    // Before each search: the window shows its text if something else was
    // in front.
    void aboutToSearch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool find(bool forward);
    // As the text is typed, the match grows from where it started.
    void searchAsTyped();

    LineEditor* editor_;
    QLineEdit* findEdit_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QCheckBox* matchCaseBox_ = nullptr;
    QLabel* resultLabel_ = nullptr;
    QToolButton* closeButton_ = nullptr;
};
