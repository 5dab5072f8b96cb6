#pragma once

// Shared by the editor and lookup-list tests: a session with a main window to
// dim, and a way to drive modal dialogs.

#include "app/layer.h"
#include "app/session.h"
#include "messagerecorder.h"
#include "testsession.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace EditorTest {

/** A started program with its main window: editors dim it and centre on it. */
struct Fixture
{
    Fixture()
    {
        session = std::make_unique<TestSession>();
        main = std::make_unique<QMainWindow>();
        main->resize(900, 600);
        main->show();
        Session::setMainWindow(main.get());
    }
    ~Fixture()
    {
        Session::setMainWindow(nullptr);
        main.reset();
        session.reset();
    }
    TestSession &s() { return *session; }
    const Database &db() { return session->db(); }

    std::unique_ptr<TestSession> session;
    std::unique_ptr<QMainWindow> main;
};

/** Visible dimming layers over the main window. */
inline int layerCount(QWidget *main)
{
    int n = 0;
    for (TfrmLayer *l : main->findChildren<TfrmLayer *>(QString(), Qt::FindDirectChildrenOnly))
        if (l->isVisible())
            ++n;
    return n;
}

/**
 * Runs `drive` with the modal dialog once its loop runs. Whatever `drive`
 * leaves open is closed afterwards, so a failed check cannot hang the test;
 * `ran` tells whether a dialog came up at all.
 */
inline void whenModal(std::function<void(QDialog *)> drive, bool *ran = nullptr)
{
    QTimer::singleShot(0, [drive, ran] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (ran)
            *ran = dialog != nullptr;
        if (!dialog)
            return;
        // Shortcuts and focus follow the active window; the platform activates it a moment after showing.
        if (!QTest::qWaitForWindowActive(dialog, 2000))
            qWarning("dialog %s did not become active", dialog->metaObject()->className());
        drive(dialog);
        // Closed by the test, not the user: no question about unsaved input.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
}

template<class T>
T *get(QWidget *parent, const QString &name)
{
    T *w = parent ? parent->findChild<T *>(name) : nullptr;
    if (!w)
        qWarning("no control %s", qPrintable(name));
    return w;
}

inline QLineEdit *edit(QWidget *d, const QString &name) { return get<QLineEdit>(d, name); }
inline QComboBox *combo(QWidget *d, const QString &name) { return get<QComboBox>(d, name); }
inline QAbstractButton *button(QWidget *d, const QString &name) { return get<QAbstractButton>(d, name); }

inline void setText(QWidget *d, const QString &name, const QString &text)
{
    if (auto *e = d->findChild<QLineEdit *>(name))
        e->setText(text);
    else if (auto *m = d->findChild<QPlainTextEdit *>(name))
        m->setPlainText(text);
    else
        qWarning("no edit %s", qPrintable(name));
}

inline void click(QWidget *d, const QString &name)
{
    if (QAbstractButton *b = button(d, name))
        QTest::mouseClick(b, Qt::LeftButton);
}

/** A user's double click on a row: the view acts only on the row that was pressed first. */
inline void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

inline QString focusName(QWidget *d)
{
    QWidget *f = d->focusWidget();
    return f ? f->objectName() : QString();
}

inline int count(const Database &db, const QString &sql, const QVariantMap &params = {})
{
    return db.scalar(sql, params).toInt();
}

inline QStringList texts(const QList<MessageBoxSeam::Message> &messages)
{
    QStringList out;
    for (const MessageBoxSeam::Message &m : messages)
        out << m.text;
    return out;
}

}

namespace EditorTest {

/** Makes every `event` (INSERT, UPDATE, DELETE) on `table` fail in the database, as a lost server would. */
inline void breakWrites(const Database &db, const QString &table, const QString &event)
{
    const QString name = QStringLiteral("broken_%1_%2").arg(table.toLower(), event.toLower());
    if (db.engine() == Engine::SQLite) {
        db.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'disk is broken'); END")
                       .arg(name, event, table));
    } else {
        db.execute(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$BEGIN RAISE EXCEPTION 'disk is broken'; END$$")
                       .arg(name));
        db.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                       .arg(name, event, table));
    }
}

}
