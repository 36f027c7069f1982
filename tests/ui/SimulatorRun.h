// The calculator simulator for a window test: t48sim started on a
// pseudo-terminal in one of its fixed modes (with faults where a test wants
// them). The device it prints is the port the transfer under test opens;
// what it kept and what it logged are read back afterwards.
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class SimulatorRun {
public:
    // `mode` is everything after --pty; "{kept}" stands for the folder it
    // keeps its files in, e.g. {"--receive", "{kept}"}.
    explicit SimulatorRun(QStringList mode)
    {
        QDir().mkpath(keptFolder());
        mode.replaceInStrings(QStringLiteral("{kept}"), keptFolder());
        process_.setProgram(QStringLiteral(TESSAL_BINARY_DIR "/tools/t48sim/t48sim"));
        process_.setArguments(QStringList{QStringLiteral("--pty")} + mode +
                              QStringList{QStringLiteral("--timeout"), QStringLiteral("30")});
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(logPath());
        process_.start();
        if (!process_.waitForStarted(5000))
            return;
        QDeadlineTimer deadline(5000);
        while (!process_.canReadLine() && process_.state() == QProcess::Running &&
               process_.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        if (process_.canReadLine())
            device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~SimulatorRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    SimulatorRun(const SimulatorRun&) = delete;
    SimulatorRun& operator=(const SimulatorRun&) = delete;

    // The PC's end of the pseudo-terminal; empty when it did not start.
    const QString& device() const { return device_; }
    QString keptFolder() const { return dir_.filePath(QStringLiteral("kept")); }
    QString kept(const QString& name) const { return keptFolder() + QLatin1Char('/') + name; }

    // Waits for the simulator to end: its exit status, or -1 when it was
    // still running after `ms`.
    int finish(int ms)
    {
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    QString log() const
    {
        QFile log(logPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }

    // The lines of a file it kept, line breaks removed.
    QStringList keptLines(const QString& name) const
    {
        QFile file(kept(name));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<not kept>")};
        QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    QString logPath() const { return dir_.filePath(QStringLiteral("t48sim.log")); }

    QTemporaryDir dir_;
    QProcess process_;
    QString device_;
};
