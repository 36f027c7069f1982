// The desktop program's command line: what it asks for, the files and the
// options handed on to Qt; the check for a display; and the program itself
// answering --help, --version, a usage error and a missing display without
// ever reaching Qt's window system.
#include "CommandLine.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

// Runs three table-driven tests, two of them on calls inside this process and one on the built
// program. The request rows go through parse(), which builds an argc/argv pair, lets CommandLine
// read it and copies each result into a Parsed for comparison. The display rows hand a made-up
// environment to missingDisplayText(), where an empty answer means a window can be shown. The last
// test starts the executable through runWithoutDisplay() and compares its exit code and how its
// two output streams begin.
Q_DECLARE_METATYPE(CommandLine::Request)

namespace {

// Holds copies of what CommandLine answered, because the object and the argument array it was
// given are gone once parse() returns. The order of the fields matters: parse() fills them by
// position.
struct Parsed {
    CommandLine::Request request;
    QStringList files;
    QStringList qtArguments; // after the program's name
    bool platform;
    QString error;
    QString qtProgram;
    bool qtArgvEnds; // a null pointer after the last one, as QApplication expects
};

Parsed parse(const QStringList& arguments)
{
    // The program's name comes first, as in a real argv. The byte arrays own the text that argv
    // points to, so they are completed before a pointer is taken and stay alive as long as
    // commandLine is in use.
    std::vector<QByteArray> bytes{QByteArray("tessal-tc")};
    for (const QString& a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<const char*> argv;
    for (const QByteArray& b : bytes)
        argv.push_back(b.constData());
    // The closing null is not counted in argc: for two arguments, argc is 3 and argv has 4
    // entries.
    argv.push_back(nullptr);
    CommandLine commandLine(int(bytes.size()), argv.data());

    char** qt = commandLine.qtArgv();
    // The empty braces stand for qtArguments, which the loop below fills. The last value reads the
    // entry just past qtArgc(), which has to be null.
    Parsed parsed{commandLine.request(), commandLine.files(),         {},
                  commandLine.choosesPlatform(), commandLine.error(), QString::fromLocal8Bit(qt[0]),
                  qt[commandLine.qtArgc()] == nullptr};
    // Starts at 1 because entry 0, the program's name, is already in qtProgram.
    for (int i = 1; i < commandLine.qtArgc(); ++i)
        parsed.qtArguments.append(QString::fromLocal8Bit(qt[i]));
    return parsed;
}

// The rows list file names as typed, while CommandLine reports full paths. Resolving the expected
// names against the current directory keeps the rows independent of where the test is run.
QStringList absolute(const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths.append(QDir::current().absoluteFilePath(name));
    return paths;
}

struct Run {
    // Stays -1 when the program does not start, runs too long or crashes. The rows expect 0, 1 or
    // 2, so none of these can pass for an answer.
    int exitCode = -1;
    QString out;
    QString err;
};

// The built program with no display of any kind in its environment.
Run runWithoutDisplay(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well: it counts as a display by itself, and a value set for the
    // test run would be inherited by the program.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    // Reading standard input gives end of file at once, so the program cannot hang waiting for
    // input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(TESSAL_BINARY_DIR "/src/ui/tessal-tc"), arguments);
    Run run;
    // False after 20 seconds, and also when the program could not be started. The second wait lets
    // the killed process end before QProcess is destroyed; the caller gets -1 and empty texts.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // After a crash exitCode() has no meaning, so it is not taken over.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_data()
    {
        using R = CommandLine::Request;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Request>("request");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("qtArguments");
        QTest::addColumn<bool>("platform");
        // A part of the error text that must appear; empty means there must be no error text at
        // all.
        QTest::addColumn<QString>("errorNames");

        QTest::newRow("nothing: the window alone") << QStringList{} << R::OpenWindow << QStringList{}
                                                   << QStringList{} << false << QString();
        QTest::newRow("files in the order given")
            << QStringList{"SITE1.FLD", "sub/SITE1.CRD"} << R::OpenWindow << QStringList{"SITE1.FLD", "sub/SITE1.CRD"}
            << QStringList{} << false << QString();
        QTest::newRow("--help") << QStringList{"--help"} << R::Help << QStringList{} << QStringList{} << false
                                << QString();
        QTest::newRow("-h") << QStringList{"-h"} << R::Help << QStringList{} << QStringList{} << false << QString();
        QTest::newRow("--version") << QStringList{"--version", "A.FLD"} << R::Version << QStringList{"A.FLD"}
                                   << QStringList{} << false << QString();
        // The request is Help, yet the error about --bogus is still recorded, so a caller has to
        // go by the request and not by whether error() is empty.
        QTest::newRow("help wins over a usage error")
            << QStringList{"--bogus", "--help"} << R::Help << QStringList{} << QStringList{} << false << "--bogus";
        // Just the first -- is a separator. The second one comes out as a file name, and so does
        // -style, which would otherwise be a Qt option.
        QTest::newRow("after -- every argument is a file")
            << QStringList{"A.FLD", "--", "--help", "-x.CRD", "--", "-style"} << R::OpenWindow
            << QStringList{"A.FLD", "--help", "-x.CRD", "--", "-style"} << QStringList{} << false << QString();
        // A bad option does not end the reading: A.FLD after it is still collected.
        QTest::newRow("unknown long option") << QStringList{"--bogus", "A.FLD"} << R::UsageError
                                             << QStringList{"A.FLD"} << QStringList{} << false << "\"--bogus\"";
        QTest::newRow("unknown short option")
            << QStringList{"-x"} << R::UsageError << QStringList{} << QStringList{} << false << "\"-x\"";
        QTest::newRow("a lone dash") << QStringList{"-"} << R::UsageError << QStringList{} << QStringList{} << false
                                     << "\"-\"";
        QTest::newRow("an empty name")
            << QStringList{""} << R::UsageError << QStringList{} << QStringList{} << false << "empty file name";
        QTest::newRow("Qt option and its value go to Qt")
            << QStringList{"-style", "fusion", "A.FLD"} << R::OpenWindow << QStringList{"A.FLD"}
            << QStringList{"-style", "fusion"} << false << QString();
        // Naming a platform also sets choosesPlatform(), which -style in the rows around this one
        // does not.
        QTest::newRow("Qt option with two dashes, handed on with one")
            << QStringList{"--platform", "offscreen"} << R::OpenWindow << QStringList{} << QStringList{"-platform",
                                                                                                        "offscreen"}
            << true << QString();
        QTest::newRow("Qt option with =value") << QStringList{"-style=fusion", "-reverse"} << R::OpenWindow
                                               << QStringList{} << QStringList{"-style=fusion", "-reverse"} << false
                                               << QString();
        // A refused option leaves no trace: it is not handed to Qt and does not count as choosing
        // a platform.
        QTest::newRow("=value where Qt takes none") << QStringList{"-platform=xcb"} << R::UsageError << QStringList{}
                                                    << QStringList{} << false << "\"-platform=xcb\"";
        QTest::newRow("Qt option without its value") << QStringList{"A.FLD", "-platform"} << R::UsageError
                                                      << QStringList{"A.FLD"} << QStringList{} << false
                                                      << "\"-platform\" needs a value";
    }
    void requests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Request, request);
        QFETCH(QStringList, files);
        QFETCH(QStringList, qtArguments);
        QFETCH(bool, platform);
        QFETCH(QString, errorNames);

        const Parsed parsed = parse(arguments);
        QCOMPARE(parsed.request, request);
        QCOMPARE(parsed.files, absolute(files));
        QCOMPARE(parsed.qtProgram, QStringLiteral("tessal-tc"));
        QCOMPARE(parsed.qtArguments, qtArguments);
        QVERIFY(parsed.qtArgvEnds);
        QCOMPARE(parsed.platform, platform);
        // The two cases need separate checks, since every string contains the empty one and an
        // unwanted error would go unnoticed.
        if (errorNames.isEmpty())
            QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        else
            QVERIFY2(parsed.error.contains(errorNames), qPrintable(parsed.error));
    }

    void display_data()
    {
        QTest::addColumn<QStringList>("variables"); // NAME=VALUE
        QTest::addColumn<bool>("platformOption");
        QTest::addColumn<bool>("canShow");
        QTest::newRow("nothing set") << QStringList{} << false << false;
        QTest::newRow("X11") << QStringList{"DISPLAY=:0"} << false << true;
        QTest::newRow("Wayland") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false << true;
        QTest::newRow("a chosen Qt platform") << QStringList{"QT_QPA_PLATFORM=vnc"} << false << true;
        QTest::newRow("-platform") << QStringList{} << true << true;
        // A variable with an empty value counts as not set.
        QTest::newRow("set but empty") << QStringList{"DISPLAY=", "WAYLAND_DISPLAY="} << false << false;
    }
    void display()
    {
#ifndef Q_OS_LINUX
        QSKIP("Only Linux needs a display named in the environment");
#endif
        QFETCH(QStringList, variables);
        QFETCH(bool, platformOption);
        QFETCH(bool, canShow);
        // Starts out empty, so the display of the machine running the test has no influence.
        QProcessEnvironment environment;
        // Splits at the first equals sign: "DISPLAY=:0" gives the name DISPLAY and the value ":0",
        // and "DISPLAY=" gives an empty value.
        for (const QString& v : variables)
            environment.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        const QString text = missingDisplayText(environment, platformOption);
        QCOMPARE(text.isEmpty(), canShow);
        if (!canShow) {
            for (const char* advice : {"desktop session", "QT_QPA_PLATFORM=vnc", "xvfb-run", "tessal --help"})
                QVERIFY2(text.contains(QLatin1String(advice)), advice);
        }
    }

    // The program answers before Qt looks for a window system, so none of
    // Qt's platform messages appear and it never aborts.
    void programAnswersWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: tessal-tc [OPTIONS] [--] [FILE...]\n"
                                << QString();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Tessal T&C " TESSAL_VERSION_TEXT "\n"
                                   << QString();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QString()
                                        << "tessal-tc: unknown option \"--bogus\"\n";
        // After -- the text --help is a file name, so the program goes on towards opening a window
        // and stops at the display check, with 1 where a usage error gives 2.
        QTest::newRow("no display") << QStringList{"--", "--help"} << 1 << QString()
                                    << "tessal-tc: no display to show the window on";
    }
    void programAnswersWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = runWithoutDisplay(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Nothing but the answer: an empty column means an empty stream.
        QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), qPrintable(run.out));
        QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.startsWith(err), qPrintable(run.err));
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(CommandLineTest)
#include "CommandLine_test.moc"
