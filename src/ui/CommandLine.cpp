/*
 * Sorts the arguments into files, requests and Qt's own options before a QApplication exists. The
 * constructor goes through argv once, keeps the first error and settles on a single request;
 * answerWithoutWindow() then prints an answer and gives an exit status, or returns -1 for the
 * program to go on. In that case QApplication is made from qtArgc() and qtArgv(). Those pointers
 * lead into strings this object holds, so it must outlive the application object, and a copy would
 * still point into the original.
 */
#include "CommandLine.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// The options QGuiApplication and QApplication take for themselves. Qt reads
// them as "-name" or "--name"; those with a value take it as the next
// argument, a few also as "-name=value".
struct QtOption {
    // Stored without dashes, the form optionName() returns.
    const char* name;
    bool takesValue;
    // Independent of takesValue: "style" allows both forms, "platform" only the next argument,
    // "qmljsdebugger" only the "=" form.
    bool takesEqualsValue;
};

// An option missing from this table is a usage error and is not passed on, so whatever Qt is to
// receive must be listed here.
const QtOption QtOptions[] = {
    {"platform", true, false},      {"platformpluginpath", true, false}, {"platformtheme", true, false},
    {"plugin", true, false},        {"qwindowgeometry", true, false},    {"qwindowicon", true, false},
    {"qwindowtitle", true, false},  {"session", true, false},            {"display", true, false},
    {"geometry", true, false},      {"style", true, true},               {"stylesheet", true, true},
    {"qmljsdebugger", false, true}, {"reverse", false, false},           {"widgetcount", false, false},
    {"nograb", false, false},       {"dograb", false, false},
};

// Stands in for argv[0] when the caller gives none.
const char* const ProgramName = "tessal-tc";

// The option's name without its one or two leading dashes and without an
// "=value"; `value` gets what follows the "=", if there is one.
std::string optionName(const char* argument, bool& hasValue, std::string& value)
{
    // "--style=fusion" skips two dashes, returns "style" and sets value to "fusion". "-reverse"
    // skips one, returns "reverse" and leaves value untouched.
    const char* name = argument + (argument[1] == '-' ? 2 : 1);
    const char* equals = std::strchr(name, '=');
    hasValue = equals != nullptr;
    if (!hasValue)
        return name;
    value = equals + 1;
    return std::string(name, equals);
}

// The match is exact, case included; null means that the option is not one of Qt's.
const QtOption* findQtOption(const std::string& name)
{
    for (const QtOption& option : QtOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

void print(std::FILE* stream, const QString& text)
{
    // Written in the locale's 8-bit encoding, as a terminal expects, and flushed at once.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

CommandLine::CommandLine(int argc, const char* const argv[])
{
    bool help = false;
    bool version = false;
    bool filesOnly = false;
    qtArguments_.push_back(argc > 0 && argv[0] ? argv[0] : ProgramName);
    // Only the first error is kept. Reading goes on after it, so a later --help is still seen.
    auto usageError = [this](const QString& text) {
        if (error_.isEmpty())
            error_ = text;
    };

    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // After "--" nothing counts as an option, not even a second "--", which is then a file
        // name.
        const bool isOption = !filesOnly && argument[0] == '-';
        if (!isOption) {
            // An empty argument has no dash and so arrives here. Names are made absolute against
            // the current directory of this moment, so a later change of directory does not affect
            // them.
            if (argument[0] == '\0')
                usageError(QStringLiteral("an empty file name"));
            else
                files_.append(QFileInfo(QFile::decodeName(argument)).absoluteFilePath());
            continue;
        }
        if (std::strcmp(argument, "--") == 0) {
            filesOnly = true;
            continue;
        }
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            help = true;
            continue;
        }
        if (std::strcmp(argument, "--version") == 0) {
            version = true;
            continue;
        }
        bool hasValue = false;
        std::string value;
        // A lone "-" gets the empty name, which is not in the table, and is reported as unknown.
        const std::string name = argument[1] == '\0' ? std::string() : optionName(argument, hasValue, value);
        const QtOption* qtOption = findQtOption(name);
        const QString shown = QString::fromLocal8Bit(argument);
        // "-style=fusion" passes, while "-platform=vnc" is refused because that option takes its
        // value only as the next argument.
        if (!qtOption || (hasValue && !qtOption->takesEqualsValue)) {
            usageError(QStringLiteral("unknown option \"%1\"").arg(shown));
            continue;
        }
        // Qt is given the one-dash form, which every Qt version reads.
        const std::string qtName = "-" + name;
        if (hasValue) {
            qtArguments_.push_back(qtName + "=" + value);
        } else if (qtOption->takesValue) {
            if (i + 1 >= argc) {
                usageError(QStringLiteral("the option \"%1\" needs a value").arg(shown));
                continue;
            }
            qtArguments_.push_back(qtName);
            // The next argument is the value whatever it looks like, and the loop skips it: in
            // "-style --help" no help is asked for.
            qtArguments_.push_back(argv[++i]);
        } else {
            qtArguments_.push_back(qtName);
        }
        // A -platform without its value has already left through continue and does not count as a
        // choice.
        if (name == "platform")
            choosesPlatform_ = true;
    }

    // Help comes before version, and both before an error: "--bogus --help" prints the help.
    request_ = help ? Request::Help : version ? Request::Version : !error_.isEmpty() ? Request::UsageError
                                                                                     : Request::OpenWindow;
    // Pointers are taken only now that the vector is complete, since a push_back() may move the
    // strings and leave earlier pointers dangling.
    for (std::string& argument : qtArguments_)
        qtPointers_.push_back(argument.data());
    // Counted before the closing null is added, so that argv[argc] is null as in main().
    qtArgc_ = int(qtPointers_.size());
    qtPointers_.push_back(nullptr);
}

QString commandLineHelpText()
{
    return QStringLiteral(
        "Usage: tessal-tc [OPTIONS] [--] [FILE...]\n"
        "\n"
        "Tessal T&C, the desktop program: edits field (.FLD), coordinate (.CRD),\n"
        "project (.PRJ) and text files, sends them to an HP48GX calculator running\n"
        "Tessal48 and receives them from it. Each FILE opens in a document window as\n"
        "File > Open opens it: the extension decides its kind, and a FILE that does\n"
        "not exist opens as a new, empty document of that name.\n"
        "\n"
        "Options:\n"
        "  -h,--help      Print this help and exit\n"
        "  --version      Print the version and exit\n"
        "  --             Take every later argument as a file, even one beginning with -\n"
        "\n"
        "Qt's own options are taken too, among them -platform NAME, -style NAME and\n"
        "-reverse.\n"
        "\n"
        "The window needs a desktop session (DISPLAY or WAYLAND_DISPLAY set), a\n"
        "window system chosen with QT_QPA_PLATFORM (QT_QPA_PLATFORM=vnc shows it to a\n"
        "VNC viewer on port 5900), or a virtual display: xvfb-run tessal-tc.\n"
        "The command-line program does the same work without a window: tessal --help.\n"
        "\n"
        "Exit status: 0 done, 1 no display to show the window on, 2 usage error.\n");
}

QString commandLineVersionText()
{
    // The macro is joined to its neighbours at compile time, so it must be a string literal.
    return QStringLiteral("Tessal T&C " TESSAL_VERSION_TEXT "\n");
}

QString missingDisplayText(const QProcessEnvironment& environment, bool platformChosen)
{
#ifdef Q_OS_LINUX
    // A variable that is set but empty counts as not set.
    auto isSet = [&environment](const char* name) { return !environment.value(QLatin1String(name)).isEmpty(); };
    // Any one of these is enough. Whether the display can really be reached is not tested here.
    if (platformChosen || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
        return QString();
    return QStringLiteral(
        "tessal-tc: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
        "The desktop program needs a desktop session. Without one it can still be shown:\n"
        "  QT_QPA_PLATFORM=vnc tessal-tc    then connect a VNC viewer to port 5900\n"
        "  xvfb-run tessal-tc               on a virtual display (Debian package xvfb)\n"
        "The command-line program does the same work without a window:\n"
        "  tessal --help\n"
        "  tessal check JOB1.FLD            checks a field file as a send would\n");
#else
    Q_UNUSED(environment);
    Q_UNUSED(platformChosen);
    return QString();
#endif
}

int answerWithoutWindow(const CommandLine& commandLine, const QProcessEnvironment& environment, std::FILE* out,
                        std::FILE* err)
{
    // The request is answered before the display is looked at, so --help and --version work
    // without one.
    switch (commandLine.request()) {
    case CommandLine::Request::Help:
        print(out, commandLineHelpText());
        return 0;
    case CommandLine::Request::Version:
        print(out, commandLineVersionText());
        return 0;
    case CommandLine::Request::UsageError:
        print(err, QStringLiteral("tessal-tc: %1\nRun \"tessal-tc --help\" for the options; put -- before a "
                                  "file whose name begins with -.\n")
                       .arg(commandLine.error()));
        return 2;
    case CommandLine::Request::OpenWindow:
        break;
    }
    const QString missing = missingDisplayText(environment, commandLine.choosesPlatform());
    // An empty text means that nothing stands in the way of the window.
    if (missing.isEmpty())
        return -1;
    print(err, missing);
    return 1;
}
