/*
 * Runs the program t48sim as a child process and learns its serial port from the first line of its
 * standard output. start() works on a local process object and takes it into the members only once
 * the port is known, so a failed start leaves none behind. stop() raises stopping_ first, by which
 * the handler of the finished signal tells a requested end from an unexpected one. After an
 * unexpected end the process object stays until the next start() or stop() deletes it.
 */
#include "SimulatedCalculator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

const char* const LogName = "t48sim.log";

// The last lines the simulator wrote about itself: the reason it did not start.
QString logTail(const QString& folder)
{
    QFile log(folder + QLatin1Char('/') + QLatin1String(LogName));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    // Trimming keeps a final newline from counting as an empty last line.
    const QStringList lines = QString::fromLocal8Bit(log.readAll()).trimmed().split(QLatin1Char('\n'));
    // Five lines start at index 2 and give the last three; with two lines the index would be -1,
    // so it is held at 0 and both are given.
    return lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(QLatin1Char('\n'));
}

} // namespace

SimulatedCalculator::SimulatedCalculator(QObject* parent) : QObject(parent) {}

// Ends the child while the members still exist; left to QObject, the process would be deleted only
// after they are gone.
SimulatedCalculator::~SimulatedCalculator() { stop(); }

QString SimulatedCalculator::programPath()
{
#if defined(Q_OS_WIN)
    const QString name = QStringLiteral("t48sim.exe");
#else
    const QString name = QStringLiteral("t48sim");
#endif
    const QString programDir = QCoreApplication::applicationDirPath();
    // Beside the program when installed; in a build tree the program (or a
    // test) lies two folders below the top, the simulator in tools/t48sim.
    const QStringList candidates = {programDir + QLatin1Char('/') + name,
                                    programDir + QStringLiteral("/../../tools/t48sim/") + name};
    // The first executable file wins, so a simulator beside the program goes before one in the
    // build tree.
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return QString();
}

QString SimulatedCalculator::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Ambergate/TessalTC/simulated-calculator");
}

// The pointer alone is not enough, as it stays set after the simulator has ended by itself.
bool SimulatedCalculator::isRunning() const { return process_ && process_->state() == QProcess::Running; }

qint64 SimulatedCalculator::processId() const { return isRunning() ? process_->processId() : 0; }

bool SimulatedCalculator::start(const QString& folder, QString& error)
{
    if (isRunning())
        return true;
    // Only an ended process can be left here; this deletes it before its pointer is replaced.
    stop();
    const QString program = programPath();
    if (program.isEmpty()) {
        error = QStringLiteral("The simulated calculator is not available: the program t48sim was not found in ") +
                QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QLatin1Char('.');
        return false;
    }
    // Must come before the process starts, because its log is opened in this folder. An existing
    // folder counts as success.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("The simulated calculator cannot keep its files in ") +
            QDir::toNativeSeparators(folder) + QStringLiteral(": the folder cannot be made.");
        return false;
    }

    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments({QStringLiteral("--pty"), QStringLiteral("--serve"), folder});
    process->setStandardInputFile(QProcess::nullDevice());
    // Keeps messages out of the output from which the port is read. The file is emptied at each
    // start, so its tail belongs to this run.
    process->setStandardErrorFile(folder + QLatin1Char('/') + QLatin1String(LogName));
    process->start();

    // Its first line names the pseudo-terminal; it comes at once.
    QString failure;
    // One limit covers the start and the first line: if starting takes 1 s, 4 s are left for the
    // line.
    QDeadlineTimer deadline(5000);
    if (!process->waitForStarted(5000)) {
        failure = process->errorString();
    } else {
        // Output may arrive in pieces, so this waits until a whole line is there.
        while (!process->canReadLine() && failure.isEmpty()) {
            // The wait fails both on time-out and when the process ends; its state afterwards
            // chooses the message.
            if (process->state() != QProcess::Running || !process->waitForReadyRead(int(deadline.remainingTime())))
                failure = process->state() == QProcess::Running ? QStringLiteral("it did not name its port in time.")
                                                                : QStringLiteral("it ended at once.");
        }
    }
    QString device;
    if (failure.isEmpty()) {
        device = QString::fromLocal8Bit(process->readLine()).trimmed();
        // A device path such as /dev/pts/5 passes; an empty line or a message does not.
        if (!device.startsWith(QLatin1Char('/')))
            failure = QStringLiteral("it named no port.");
    }
    if (!failure.isEmpty()) {
        // The finished signal is not connected yet, so this end is not announced as unexpected.
        process->kill();
        process->waitForFinished(2000);
        delete process;
        error = QStringLiteral("The simulated calculator could not be started: ") + failure;
        const QString tail = logTail(folder);
        if (!tail.isEmpty())
            error += QLatin1Char('\n') + tail;
        return false;
    }

    process_ = process;
    device_ = device;
    folder_ = folder;
    stopping_ = false;
    connect(process_, &QProcess::finished, this, [this] {
        if (stopping_)
            return;
        // Copied because device_ is cleared before the signal: a receiver that asks device()
        // already gets an empty text.
        const QString device = device_;
        device_.clear();
        Q_EMIT stoppedUnexpectedly(device);
    });
    return true;
}

void SimulatedCalculator::stop()
{
    if (!process_)
        return;
    // Set before the waits below, during which the finished signal arrives.
    stopping_ = true;
    if (process_->state() != QProcess::NotRunning) {
        // Asks first and kills after 2 s; the caller can be held up for about 4 s in all.
        process_->terminate();
        if (!process_->waitForFinished(2000)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
    delete process_;
    process_ = nullptr;
    device_.clear();
    stopping_ = false;
}
