// The desktop program's command line, read before the application object
// exists: --help, --version, usage errors and a missing display are answered
// without a window, Qt's own options are handed on to Qt, the rest are files.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

class CommandLine {
public:
    enum class Request { OpenWindow, Help, Version, UsageError };

    // argv[0] is the program; the arguments after a "--" are all files.
    CommandLine(int argc, const char* const argv[]);

    Request request() const { return request_; }
    // The files to open, in the order given, as absolute paths.
    const QStringList& files() const { return files_; }
    // What is wrong, for a usage error.
    const QString& error() const { return error_; }
    // True when -platform chose the window system.
    bool choosesPlatform() const { return choosesPlatform_; }

    // The argc and argv to make QApplication with: the program and Qt's own
    // options, never a file, which Qt would take for an option of its own
    // when its name begins with "-". Valid as long as this object.
    int& qtArgc() { return qtArgc_; }
    char** qtArgv() { return qtPointers_.data(); }

private:
    Request request_ = Request::OpenWindow;
    QStringList files_;
    QString error_;
    bool choosesPlatform_ = false;
    std::vector<std::string> qtArguments_;
    std::vector<char*> qtPointers_;
    int qtArgc_ = 0;
};

QString commandLineHelpText();
QString commandLineVersionText();

// Why the program cannot show its window, and what to do instead; empty when
// it can. On Linux a window needs DISPLAY or WAYLAND_DISPLAY, or a window
// system chosen with QT_QPA_PLATFORM or -platform.
QString missingDisplayText(const QProcessEnvironment& environment, bool platformChosen);

// Answers what needs no window: prints the help or the version on `out`, a
// usage error or the missing display on `err`, and returns the exit status
// (0, 2 for a usage error, 1 without a display). -1 when the program is to
// go on and open its window.
int answerWithoutWindow(const CommandLine& commandLine, const QProcessEnvironment& environment,
                        std::FILE* out = stdout, std::FILE* err = stderr);
