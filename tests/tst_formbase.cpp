/*
 * Tests the shared form behaviour: Enter moving focus in an editor, the dimming layer shared by
 * nested editors, the exit dialog's answers, and the lock screen's refusal to close, its password
 * unlock and its exit. initTestCase opens one TestSession for the whole run and saves its context.
 * init shows a fresh main window and registers it with Session::setMainWindow, and cleanup
 * destroys that window, restores the context and reconnects if a test disconnected. Modal dialogs
 * are driven from zero-delay QTimer lambdas that fire inside exec()'s event loop. MessageRecorder
 * captures the message boxes so tests can count, read and answer them.
 */
#include "app/closedialog.h"
#include "app/formbase.h"
#include "app/layer.h"
#include "app/locksys.h"
#include "app/session.h"
#include "messagerecorder.h"
#include "testsession.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

/** An editor as the record editors will be: it dims the main window while it lives. */
class Editor : public TfrmBase
{
public:
    // The layer guard is taken from TfrmLayer::cover() before the body is built and lives exactly
    // as long as the editor.
    explicit Editor(QWidget *parent = nullptr)
        : TfrmBase(parent)
        , m_layer(TfrmLayer::cover())
    {
        auto *layout = new QVBoxLayout(this);
        for (const char *name : {"edtCode", "edtName"}) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QLatin1String(name));
            layout->addWidget(edit);
        }
        auto *save = new QPushButton(QStringLiteral("保存"), this);
        save->setObjectName(QStringLiteral("btnSave"));
        // Save is the default button, so a plain dialog would accept on Return;
        // enterMovesToNextControl checks that the form turns Enter into a focus move instead.
        save->setDefault(true);
        connect(save, &QPushButton::clicked, this, &QDialog::accept);
        layout->addWidget(save);
    }

private:
    // Held for the editor's lifetime; nestedEditorsShareOneLayer expects only one visible layer
    // however many editors are nested.
    TfrmLayer::Guard m_layer;
};

QList<TfrmLayer *> layersOver(QWidget *main)
{
    QList<TfrmLayer *> visible;
    // Only direct children of the main window that are visible count, so a hidden layer left
    // behind does not.
    for (TfrmLayer *l : main->findChildren<TfrmLayer *>(QString(), Qt::FindDirectChildrenOnly))
        if (l->isVisible())
            visible << l;
    return visible;
}

}

class TstFormBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void enterMovesToNextControl_data();
    void enterMovesToNextControl();
    void nestedEditorsShareOneLayer();
    void exitDialogAnswers_data();
    void exitDialogAnswers();

    void lockRefusesToClose();
    void unlock_data();
    void unlock();
    void lockExit_data();
    void lockExit();

private:
    // Lives across all tests; cleanupTestCase releases it.
    std::unique_ptr<TestSession> m_session;
    // Copy of the session context taken in initTestCase and written back after each test.
    AppContext m_savedCtx;
    // Recreated for every test so layers and dialogs from one test cannot leak into the next.
    std::unique_ptr<QMainWindow> m_main;
};

void TstFormBase::initTestCase()
{
    SL_REQUIRE_ENGINE();
    // Each test closes or destroys its own windows, and none of those closings may quit the
    // application.
    QApplication::setQuitOnLastWindowClosed(false);
    m_session = std::make_unique<TestSession>();
    m_savedCtx = m_session->ctx();
}

void TstFormBase::cleanupTestCase()
{
    m_session.reset();
}

void TstFormBase::init()
{
    m_main = std::make_unique<QMainWindow>();
    m_main->resize(800, 500);
    m_main->show();
    // Later tests need a shown, exposed main window for layers to cover and for dialogs to become
    // active.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    Session::setMainWindow(m_main.get());
}

void TstFormBase::cleanup()
{
    m_main.reset();
    // Tests such as unlock change the session; restoring the saved context and the connection
    // keeps each test starting from the same state.
    m_session->ctx() = m_savedCtx;
    if (!m_session->dm().isConnected())
        m_session->reconnect();
}

void TstFormBase::enterMovesToNextControl_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TstFormBase::enterMovesToNextControl()
{
    QFETCH(int, key);
    Editor editor(m_main.get());
    QSignalSpy finished(&editor, &QDialog::finished);
    bool stillOpen = false;
    QWidget *focusAfter = nullptr;
    // Queued before exec() so it runs once the dialog's loop is up. It records focus and
    // visibility right after the key, then ends the dialog itself.
    QTimer::singleShot(0, [&] {
        auto *code = editor.findChild<QLineEdit *>(QStringLiteral("edtCode"));
        code->setFocus();
        // Keypad Enter arrives with KeypadModifier, as a real keypad sends it.
        QTest::keyClick(code, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        focusAfter = editor.focusWidget();
        stillOpen = editor.isVisible();
        // Rejected marks this as the test's own close, so that an accept by Enter would show up as
        // a different result.
        editor.done(QDialog::Rejected);
    });
    editor.exec();
    QVERIFY(stillOpen);
    QCOMPARE(focusAfter, editor.findChild<QLineEdit *>(QStringLiteral("edtName")));
    // Only the test's own done() ended it: Enter neither accepted nor closed the dialog.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
}

void TstFormBase::nestedEditorsShareOneLayer()
{
    // -1 makes a compare fail if a lambda never ran.
    int outerLayers = -1, innerLayers = -1;
    QRect covered;
    QString name, caption;
    QTimer::singleShot(0, [&] {
        // Runs inside the outer editor's exec(), so the outer editor is the active modal widget.
        auto *outer = dynamic_cast<Editor *>(QApplication::activeModalWidget());
        QVERIFY(outer);
        outerLayers = int(layersOver(m_main.get()).size());
        // This inner timer is queued before inner.exec() starts, so it fires inside the inner
        // editor's loop while both editors live.
        QTimer::singleShot(0, [&] {
            innerLayers = int(layersOver(m_main.get()).size());
            TfrmLayer *layer = TfrmLayer::current(m_main.get());
            covered = layer->geometry();
            name = layer->objectName();
            caption = layer->windowTitle();
            // Closing the active modal widget ends the inner editor's exec() and returns control
            // to the outer lambda.
            QApplication::activeModalWidget()->close();
        });
        Editor inner(outer);
        inner.exec();
        // The inner editor did not own the layer, so the film stays for the outer one.
        QCOMPARE(layersOver(m_main.get()).size(), 1);
        outer->close();
    });
    {
        Editor outer(m_main.get());
        outer.exec();
    }
    QCOMPARE(outerLayers, 1);
    QCOMPARE(innerLayers, 1);
    // The layer covers the whole client area of the main window.
    QCOMPARE(covered, m_main->rect());
    QCOMPARE(name, QStringLiteral("frmLayer"));
    QCOMPARE(caption, QStringLiteral("frmLayer"));
    QCOMPARE(layersOver(m_main.get()).size(), 0);
    QVERIFY(!TfrmLayer::current(m_main.get()));
}

void TstFormBase::exitDialogAnswers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("fisClose");
    // An action is a button's object name, "close" for a window-system close, or "escape"
    // optionally followed by the name of the button to focus first.
    QTest::newRow("X") << "btnClose" << false;
    QTest::newRow("直接退出") << "btnExit" << true;
    QTest::newRow("备份退出") << "btnBackupExit" << true;
    QTest::newRow("closed by the window system") << "close" << true;
    // Escape backs out like the "X", wherever the focus is.
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("Escape on 直接退出") << "escape:btnExit" << false;
    QTest::newRow("Escape on 备份退出") << "escape:btnBackupExit" << false;
}

void TstFormBase::exitDialogAnswers()
{
    QFETCH(QString, action);
    QFETCH(bool, fisClose);
    TfrmClose dialog(m_main.get());
    // The close dialog is expected at a fixed 505 by 292 and without a frame.
    QCOMPARE(dialog.size(), QSize(505, 292));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QStringList order;
    // The backup hook records whether FisClose was already set when it ran, which tells the order
    // of deciding and backing up.
    dialog.setExitBackup([&] { order << (dialog.FisClose ? "backup after deciding" : "backup undecided"); });
    QTimer::singleShot(0, [&] {
        if (action == QLatin1String("close"))
            dialog.close();
        else if (action == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (action.startsWith(QLatin1String("escape:"))) {
            // mid(7) drops the "escape:" prefix, which is seven characters, leaving the button
            // name.
            auto *button = dialog.findChild<QAbstractButton *>(action.mid(7));
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Escape);
        } else
            dialog.findChild<QAbstractButton *>(action)->click();
    });
    dialog.exec();
    QCOMPARE(dialog.FisClose, fisClose);
    // Only 备份退出 runs the backup, and only after the dialog has decided to close.
    QCOMPARE(order, action == QLatin1String("btnBackupExit") ? QStringList{"backup after deciding"} : QStringList());
}

void TstFormBase::lockRefusesToClose()
{
    MessageRecorder rec;
    TfrmLockSys lock(m_main.get());
    QCOMPARE(lock.windowTitle(), QStringLiteral("系统锁定"));
    lock.show();
    // close() reports refusal and the lock stays shown. Each refused attempt, here close and then
    // Escape, gives one warning, hence two messages.
    QVERIFY(!lock.close());
    QVERIFY(lock.isVisible());
    QTest::keyClick(&lock, Qt::Key_Escape);
    QVERIFY(lock.isVisible());
    QCOMPARE(rec.count(), 2);
    for (const auto &m : rec.messages()) {
        QCOMPARE(m.text, QStringLiteral("请输入正确的密码解锁。"));
        QCOMPARE(m.title, QStringLiteral("系统警告"));
        QCOMPARE(m.kind, MessageBoxSeam::Kind::Warning);
    }
    // FIfLocal stays false while the lock has not been opened by a password.
    QVERIFY(!lock.FIfLocal);
}

void TstFormBase::unlock_data()
{
    QTest::addColumn<QString>("loginPassword");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how"); // "click" on 解锁, or a key pressed in the edit
    QTest::addColumn<bool>("unlocks");
    // The rows expect the comparison to ignore letter case and blanks around the text but not
    // blanks inside it. An empty login password matches empty or blank-only input.
    QTest::newRow("same") << "Secret9" << "Secret9" << "click" << true;
    QTest::newRow("other letter case") << "Secret9" << "sECRET9" << "click" << true;
    QTest::newRow("empty login, empty edit") << "" << "" << "click" << true;
    QTest::newRow("wrong") << "Secret9" << "Secret8" << "click" << false;
    QTest::newRow("empty edit for a password") << "Secret9" << "" << "click" << false;
    QTest::newRow("text for an empty password") << "" << "x" << "click" << false;
    QTest::newRow("blanks around the typed text") << "Secret9" << "  Secret9 " << "click" << true;
    QTest::newRow("blanks only for an empty password") << "" << "   " << "click" << true;
    QTest::newRow("a blank inside counts") << "Secret9" << "Secret 9" << "click" << false;
    QTest::newRow("Enter, same") << "Secret9" << "Secret9" << "Return" << true;
    QTest::newRow("Enter, other letter case") << "Secret9" << "sECRET9" << "Return" << true;
    QTest::newRow("keypad Enter") << "Secret9" << "Secret9" << "Enter" << true;
    QTest::newRow("Enter, wrong") << "Secret9" << "Secret8" << "Return" << false;
    QTest::newRow("Enter, empty edit for a password") << "Secret9" << "" << "Return" << false;
    QTest::newRow("Enter on 解锁") << "Secret9" << "secret9" << "Return on BitBtn1" << true;
    QTest::newRow("Enter on 解锁, wrong") << "Secret9" << "Secret8" << "Return on BitBtn1" << false;
}

void TstFormBase::unlock()
{
    QFETCH(QString, loginPassword);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(bool, unlocks);
    // The lock compares against the password given here for the logged-in user.
    m_session->setUser(QStringLiteral("admin"), QStringLiteral("超级管理员"), loginPassword);
    MessageRecorder rec;
    TfrmLockSys lock(m_main.get());
    lock.show();
    // The lock must be the active window so that key clicks and focus checks go to it.
    QVERIFY(QTest::qWaitForWindowActive(&lock));
    auto *edit = lock.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    // Someone passing by must not read the password off the screen.
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    edit->setText(typed);
    if (how == QLatin1String("click")) {
        lock.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    } else {
        QWidget *target = edit;
        if (how.endsWith(QLatin1String("BitBtn1")))
            target = lock.findChild<QPushButton *>(QStringLiteral("BitBtn1"));
        target->setFocus();
        const bool keypad = how == QLatin1String("Enter");
        // Enter in the edit, keypad Enter, or Return on the 解锁 button must each act as a click on
        // it.
        QTest::keyClick(target, keypad ? Qt::Key_Enter : Qt::Key_Return, keypad ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QCOMPARE(lock.FIfLocal, unlocks);
    QCOMPARE(lock.isVisible(), !unlocks);
    if (unlocks) {
        QCOMPARE(rec.count(), 0);
    } else {
        QCOMPARE(rec.count(), 1);
        QCOMPARE(rec.lastText(), QStringLiteral("当前用户密码错误，不能解锁，请输入正确的密码！"));
        QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
        // After a refusal, focus returns to the edit with the whole typed text selected, ready to
        // be typed over.
        QCOMPARE(lock.focusWidget(), edit);
        QCOMPARE(edit->selectedText(), typed);
    }
}

void TstFormBase::lockExit_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TstFormBase::lockExit()
{
    QFETCH(bool, yes);
    MessageRecorder rec;
    // The next question box gets this answer: true for yes.
    rec.answerNext(yes);
    int ended = 0;
    TfrmLockSys lock(m_main.get());
    lock.setEndProgram([&] {
        ++ended;
        // The end-program hook checks that the lock was hidden before the program is ended.
        QVERIFY(!lock.isVisible());
    });
    lock.show();
    lock.findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), QStringLiteral("退出系统吗？"));
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统询问"));
    QCOMPARE(ended, yes ? 1 : 0);
    QCOMPARE(lock.isVisible(), !yes);
    // Answering yes disconnects the session's database; cleanup reconnects for the following
    // tests.
    QCOMPARE(m_session->dm().isConnected(), !yes);
}

QTEST_MAIN(TstFormBase)
#include "tst_formbase.moc"
