// The application object: a command that runs out of memory is stopped
// with a message, the program goes on and the documents keep their text.
#include "UiFixture.h"

#include "Application.h"

#include <QAction>
#include <QEvent>

#include <new>
#include <stdexcept>

namespace {

// A command that asks for more memory than there is.
class Greedy final : public QObject {
public:
    int handled = 0;
    bool lengthError = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++handled;
        if (lengthError)
            throw std::length_error("vector");
        throw std::bad_alloc();
    }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

    QStringList shown() const { return f->dialogs().messageTexts(); }

private Q_SLOTS:
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup()
    {
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void anEventOutOfMemoryShowsAMessageAndTheProgramGoesOn_data()
    {
        QTest::addColumn<bool>("lengthError");
        QTest::newRow("bad_alloc") << false;
        QTest::newRow("length_error") << true;
    }
    void anEventOutOfMemoryShowsAMessageAndTheProgramGoesOn()
    {
        QFETCH(bool, lengthError);
        DocumentWindow* child = f->trigger(f->mainWindow().newCoordinateFileAction());
        child->setText(QStringLiteral("1,100,200,,KEPT\n"));
        Greedy greedy;
        greedy.lengthError = lengthError;
        // Three failures before the loop gets to show the message: one box.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::postEvent(&greedy, new QEvent(QEvent::User));
        QTRY_COMPARE(greedy.handled, 3);
        QTRY_COMPARE(shown(), QStringList{QString::fromLatin1(OutOfMemoryText)});
        QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Error);
        QCOMPARE(f->dialogs().messages[0].thread, QThread::currentThread());
        QCOMPARE(child->fileLines(), TextLines{"1,100,200,,KEPT"});

        // The next command that fails says so again.
        QCoreApplication::postEvent(&greedy, new QEvent(QEvent::User));
        QTRY_COMPARE(shown().size(), 2);
    }

    void aMenuCommandOutOfMemoryEndsOnlyThatCommand()
    {
        // Through the key, the shortcut and the action, as a user starts it.
        MainWindow& form = f->mainWindow();
        auto* greedy = new QAction(QStringLiteral("Greedy"), &form);
        greedy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
        form.addAction(greedy);
        int runs = 0;
        connect(greedy, &QAction::triggered, this, [&runs] {
            ++runs;
            throw std::bad_alloc();
        });
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(runs, 1);
        QTRY_COMPARE(shown(), QStringList{QString::fromLatin1(OutOfMemoryText)});
        // The window still answers.
        DocumentWindow* child = f->trigger(form.newFieldFileAction());
        QVERIFY(child);
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "Application_test.moc"
