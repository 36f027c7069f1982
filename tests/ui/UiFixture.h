// What every window test needs: a settings store and dialogs of its own, a
// scripted set of serial ports, a folder for files, and a main window made
// on first use (so a test can store settings before it is created).
#pragma once

#include "MainWindow.h"
#include "ScriptedDialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QMdiArea>
#include "LineEditor.h"
#include <QMap>
#include <QSet>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

// A made-up machine's serial ports: the devices that open, the devices the
// system lists besides COM1..COM4, and, for any device, the description to
// give in place of "free" (when present or listed) or "no such device".
struct FakePorts {
    QSet<QString> present{QStringLiteral("/dev/ttyS0")};
    std::vector<std::string> others;
    QMap<QString, PortInfo> described;
    AutomaticPorts automatic;
    QStringList probed;

    PortInfo describe(const std::string& device) const
    {
        const QString name = QString::fromStdString(device);
        if (described.contains(name))
            return described.value(name);
        PortInfo info;
        info.device = device;
        const bool listed = std::find(others.begin(), others.end(), device) != others.end();
        info.state = present.contains(name) || listed ? PortState::Free : PortState::NoSuchDevice;
        return info;
    }

    PortScanner scanner()
    {
        PortScanner scanner;
        scanner.probe = [this](const std::string& device) {
            probed.append(QString::fromStdString(device));
            return present.contains(QString::fromStdString(device));
        };
        scanner.listPorts = [this] {
            std::vector<PortInfo> ports;
            for (const std::string& device : others)
                ports.push_back(describe(device));
            return ports;
        };
        scanner.describePort = [this](const std::string& device) { return describe(device); };
        scanner.explainFailure = [this](const std::string& device) { return describe(device); };
        scanner.automaticCandidates = [this] { return automatic; };
        return scanner;
    }
};

// The ways a user stops a dialog that is busy, as data rows of a column
// "how": its Cancel button, Escape, or closing it by its frame.
inline void addStopRows()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << QStringLiteral("button");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("window frame") << QStringLiteral("frame");
}
inline void stopDialog(QDialog& dialog, const QString& how, QAbstractButton* cancel)
{
    if (how == QLatin1String("escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else if (how == QLatin1String("frame"))
        dialog.close();
    else
        cancel->click();
}

class UiFixture {
public:
    UiFixture()
        : settings_(std::make_unique<TemporarySettings>()), dialogs_(std::make_unique<ScriptedDialogs>()),
          files_(std::make_unique<QTemporaryDir>())
    {
    }

    ~UiFixture()
    {
        // The form goes without its close prompts.
        form_.reset();
    }

    MainWindow& mainWindow()
    {
        if (!form_) {
            form_ = std::make_unique<MainWindow>(ports.scanner());
            form_->resize(1000, 800);
            form_->show();
        }
        return *form_;
    }
    bool hasMainWindow() const { return form_ != nullptr; }
    void dropMainWindow() { form_.reset(); }

    ScriptedDialogs& dialogs() { return *dialogs_; }
    QString filePath(const QString& name) const { return files_->filePath(name); }
    QString folder() const { return files_->path(); }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<unreadable>");
        return file.readAll();
    }

    int windowCount() { return static_cast<int>(mainWindow().mdiArea()->subWindowList().size()); }
    DocumentWindow* activeWindow() { return mainWindow().activeDocumentWindow(); }
    void activate(DocumentWindow* child) { mainWindow().mdiArea()->setActiveSubWindow(child); }
    DocumentWindow* trigger(QAction* action)
    {
        action->trigger();
        return activeWindow();
    }
    void type(DocumentWindow* child, const QString& text) { QTest::keyClicks(child->editor(), text); }

    FakePorts ports;

private:
    std::unique_ptr<TemporarySettings> settings_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<QTemporaryDir> files_;
    std::unique_ptr<MainWindow> form_;
};
