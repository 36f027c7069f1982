// A kill, Ctrl+C or the end of the session while the desktop program saves:
// the temporary of the save goes with the program, which still ends by the
// signal.
#include "TemporaryCleanup.h"
#include "records/TextFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TemporaryCleanupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSignalDuringASaveLeavesNoTemporary_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSignalDuringASaveLeavesNoTemporary()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string target = QFile::encodeName(folder.filePath(QStringLiteral("SITE.CRD"))).toStdString();
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The program as it starts, then a save that is under way.
            removeTemporariesWhenEnded();
            AtomicFileWriter writer;
            std::string error;
            if (!writer.Open(target, error))
                ::_exit(3);
            writer.Append("1,100,200,,PIN\r\n");
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(4);
            for (;;)
                ::pause();
        }
        QVERIFY(pid > 0);
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        // The temporary exists while the save is under way.
        const QStringList during = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        ::kill(pid, signalNumber);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(started);
        QCOMPARE(during.size(), 1);
        QVERIFY2(during[0].startsWith(QStringLiteral(".tessal-")), qPrintable(during[0]));
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber, "ended by the signal, as before");
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_APPLESS_MAIN(TemporaryCleanupTest)
#include "TemporaryCleanup_posix_test.moc"
