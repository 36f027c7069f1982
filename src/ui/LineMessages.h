// The core's messages that name lines, turned into places the user can go
// to: "Error at line N" puts the caret on that line before its box shows (so
// does a coordinate line check's "message", line break, N, whose N counts
// the lines from 0),
// and "Duplicate points!" lists the repeated ids with their lines, where a
// double click goes to one. Also the list of the lines an import passed
// over, which the user can copy from.
#pragma once

#include "coords/CrdCommands.h"
#include "records/UserMessages.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class DocumentWindow;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// "Error at line N" at the start of `text`: N, and in `reason` what follows
// the first line break (empty when nothing does). False for any other text.
bool parseLineMessage(const std::string& text, int& line, std::string& reason);

// The check of a coordinate file's lines: "<message>\n\r<N>", N the line's
// index from 0 (blank lines counted, there is no header). `line` is N + 1,
// `reason` the message on one line. False for any other text.
bool parseLineIndexMessage(const std::string& text, int& line, std::string& reason);

// A send's status "Project Error at Line: N" (N the project file's 1-based
// line, 3 or 4): N, and in `reason` what that line must hold. False for any
// other text.
bool parseProjectLineStatus(const std::string& text, int& line, std::string& reason);

// One id of a "Duplicate points!" warning: the lines it stands on, and how
// many more lines the warning left out.
struct RepeatedId {
    std::string id;
    std::vector<int> lines;
    std::size_t moreLines = 0;
};

// "Duplicate points!", then a line per id ("A: lines 2, 5 and 3 more") and
// perhaps "and N more" ids. False for any other text.
bool parseDuplicatesMessage(const std::string& text, std::vector<RepeatedId>& ids, std::size_t& moreIds);

// While it lives, the core's messages are kept here and none is shown.
class HeldMessages final : public UserMessages {
public:
    HeldMessages();
    ~HeldMessages() override;
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    void Show(MessageKind kind, const std::string& text) override;

    std::vector<std::pair<MessageKind, std::string>> held;

private:
    UserMessages* previous_;
};

// While it lives, the core's messages pass through it. A message that names
// a line first calls `goToLine` with the line and its reason, then shows as
// before; "Duplicate points!" shows as a DuplicatePointsDialog whose double
// clicks call `goToLine`. With `lineIndexes`, a coordinate line check's
// "<message>\n\r<N>" names line N + 1 of the lines checked. Messages from
// other threads pass unchanged.
class LineMessages final : public UserMessages {
public:
    using GoToLine = std::function<void(int line, const QString& reason)>;

    // Without `listDuplicates`, "Duplicate points!" passes on unchanged.
    LineMessages(QWidget* parent, GoToLine goToLine, bool lineIndexes = false, bool listDuplicates = true);
    // Lines of a document window: showLineProblem; line indexes in a
    // coordinate window, whose lines are the ones its checks read.
    explicit LineMessages(DocumentWindow& window, bool listDuplicates = true);
    ~LineMessages() override;
    LineMessages(const LineMessages&) = delete;
    LineMessages& operator=(const LineMessages&) = delete;

    void Show(MessageKind kind, const std::string& text) override;

private:
    QPointer<QWidget> parent_;
    GoToLine goToLine_;
    bool lineIndexes_;
    bool listDuplicates_;
    UserMessages* previous_;
};

// The warning of repeated point ids: the ids with each of their lines, one
// row a line; a double click on a row (or Enter) goes to that line. Shown
// modally; the command goes on when it is closed.
class DuplicatePointsDialog : public QDialog {
    Q_OBJECT
public:
    DuplicatePointsDialog(const std::vector<RepeatedId>& ids, std::size_t moreIds, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return messageLabel_; }
    QTableWidget* lineTable() const { return lineTable_; }
    QPushButton* okButton() const { return okButton_; }

    // The 1-based line of a row of the table.
    int lineOfRow(int row) const;

Q_SIGNALS:
    void lineChosen(int line, const QString& reason);

public Q_SLOTS:
    void goToRow(int row);

private:
    QLabel* messageLabel_ = nullptr;
    QTableWidget* lineTable_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

// The lines an import passed over, each with its number and reason, in a
// window that stays open beside the new coordinate window and whose text
// can be selected and copied.
class SkippedLinesDialog : public QDialog {
    Q_OBJECT
public:
    // `file`: the imported file's name, as the heading names it.
    SkippedLinesDialog(const QString& file, const PointReadReport& report, QWidget* parent = nullptr);

    QLabel* headingLabel() const { return headingLabel_; }
    QPlainTextEdit* lineList() const { return lineList_; }
    QPushButton* copyButton() const { return copyButton_; }

    // "line 7: northing: "x" is not a number", one a line.
    static QString listText(const PointReadReport& report);

public Q_SLOTS:
    // The whole list to the clipboard.
    void copyAll();

private:
    QLabel* headingLabel_ = nullptr;
    QPlainTextEdit* lineList_ = nullptr;
    QPushButton* copyButton_ = nullptr;
};
