// The core's messages as message boxes: the text as the box shows it, and a
// message from a worker thread shown on the user-interface thread while the
// worker waits for the user.
#include "QtUserMessages.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

// Checks the path from the core's ShowError, ShowWarning and ShowInformation to a dialog. Most
// tests install a QtUserMessages with SetUserMessages, send messages through those calls,
// uninstall it and then compare what ScriptedDialogs recorded. The default-button test skips that
// route and drives a real box through QtDialogs. The installed pointer is shared state that refers
// to a local object, so each test clears it before returning.
class UserMessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enterAnswersTheDefaultButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("defaultText");
        // The enums travel as int columns; the test body casts the buttons back and compares the
        // answers as int.
        QTest::newRow("a message: OK") << int(DialogButtons::Ok) << int(DialogAnswer::Ok) << "OK";
        QTest::newRow("replace a file? No") << int(DialogButtons::YesNo) << int(DialogAnswer::No) << "No";
        QTest::newRow("save changes? Yes") << int(DialogButtons::YesNoCancel) << int(DialogAnswer::Yes) << "Yes";
    }
    void enterAnswersTheDefaultButton()
    {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        QFETCH(QString, defaultText);
        // The Qt boxes themselves, answered by a key as a user would.
        QString shownDefault;
        // Must be queued before message() blocks: the timer fires inside the box's own event loop,
        // when the box is already the active modal widget.
        QTimer::singleShot(0, [&shownDefault] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Button text can carry a mnemonic mark, so "&No" is compared as "No"; a box without a
            // default button gives an empty string and fails the comparison.
            shownDefault = box->defaultButton() ? box->defaultButton()->text().remove(QLatin1Char('&')) : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QtDialogs qt;
        const DialogAnswer given =
            qt.message(nullptr, MessageKind::Error, QStringLiteral("Unsuccessful transfer!"), DialogButtons(buttons));
        QCOMPARE(int(given), answer);
        QCOMPARE(shownDefault, defaultText);
    }

    void boxText_data()
    {
        QTest::addColumn<QByteArray>("core");
        QTest::addColumn<QString>("shown");
        QTest::newRow("parser message") << QByteArray("Error at line 12\n\rInvalid zenith angle!")
                                        << QStringLiteral("Error at line 12\nInvalid zenith angle!");
        // Each pair becomes one break, so two in a row leave an empty line before the 7.
        QTest::newRow("message ending in the pair") << QByteArray("Invalid Coordinate!\n\r\n\r7")
                                                    << QStringLiteral("Invalid Coordinate!\n\n7");
        // Each byte becomes the code point of the same value; as UTF-8 these two would be an
        // incomplete sequence.
        QTest::newRow("8-bit bytes as Latin-1") << QByteArray("Point \xE9\xB0") << QStringLiteral("Point \u00E9\u00B0");
        QTest::newRow("reversed pair is not a break") << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
    }
    void boxText()
    {
        QFETCH(QByteArray, core);
        QFETCH(QString, shown);
        ScriptedDialogs dialogs;
        QtUserMessages messages;
        SetUserMessages(&messages);
        ShowError(core.toStdString());
        // Cleared before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the pointer installed.
        SetUserMessages(nullptr);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, shown);
        QCOMPARE(dialogs.messages[0].kind, MessageKind::Error);
        QCOMPARE(dialogs.messages[0].buttons, DialogButtons::Ok);
    }

    void kindsAreKept()
    {
        ScriptedDialogs dialogs;
        QtUserMessages messages;
        SetUserMessages(&messages);
        ShowWarning("Duplicate points!");
        ShowInformation("Conversion Complete!");
        SetUserMessages(nullptr);
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages[0].kind, MessageKind::Warning);
        QCOMPARE(dialogs.messages[1].kind, MessageKind::Information);
    }

    void aWorkerWaitsForTheBoxOnTheInterfaceThread()
    {
        ScriptedDialogs dialogs;
        QtUserMessages messages;
        SetUserMessages(&messages);
        std::atomic<bool> workerReturned{false};
        // Starts as true so that the test also fails if the callback never runs.
        bool returnedBeforeShown = true;
        dialogs.onMessage = [&](const ScriptedDialogs::Shown&) { returnedBeforeShown = workerReturned.load(); };

        std::thread worker([&] {
            ShowError("Unsuccessful transfer!");
            workerReturned = true;
        });
        // Runs the event loop while it waits; joining straight away would block the thread that
        // has to show the box.
        QTRY_VERIFY_WITH_TIMEOUT(workerReturned.load(), 5000);
        worker.join();
        SetUserMessages(nullptr);

        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Unsuccessful transfer!"));
        QCOMPARE(dialogs.messages[0].thread, QThread::currentThread());
        QVERIFY(!returnedBeforeShown);
    }
};

QTEST_MAIN(UserMessagesTest)
#include "UserMessages_test.moc"
