// The port menu's "Simulated calculator": the calculator simulator t48sim run
// as a child process on a pseudo-terminal of its own, serving Send, Receive
// and Install one after another, so that the transfers can be tried without
// a calculator or a cable. It keeps what it receives in a folder and offers
// those files back when the program receives.
#pragma once

#include <QObject>
#include <QString>

class QProcess;

class SimulatedCalculator final : public QObject {
    Q_OBJECT
public:
    explicit SimulatedCalculator(QObject* parent = nullptr);
    // Stops a simulator still running.
    ~SimulatedCalculator() override;

    // The simulator beside this program, or where the build tree puts it;
    // empty when there is none.
    static QString programPath();
    // The folder it keeps its files in unless told otherwise: in the user's
    // data folder, so the files stay between runs as they would on a
    // calculator.
    static QString defaultFolder();

    // Starts the simulator on a new pseudo-terminal keeping its files in
    // `folder` (made when missing); a running one is kept as it is. False
    // with the reason in `error`.
    bool start(const QString& folder, QString& error);
    void stop();
    bool isRunning() const;
    // The pseudo-terminal the program opens as its serial port; empty when
    // not running.
    QString device() const { return device_; }
    QString folder() const { return folder_; }
    // The simulator's process id; 0 when not running.
    qint64 processId() const;

Q_SIGNALS:
    // The simulator ended by itself; `device` was its port.
    void stoppedUnexpectedly(const QString& device);

private:
    QProcess* process_ = nullptr;
    QString device_;
    QString folder_;
    bool stopping_ = false;
};
