/*
 * TfrmBase installs itself as event filter on each widget that joins the dialog, so Enter moves
 * the focus to the next control. It also centres a dialog on the main window the first time the
 * dialog shows. The HelpPages functions find a widget's help page by form name, walking up to its
 * window, and hand the file to a replaceable opener. A filter installed once on the application
 * sends F1 there from whatever widget has the focus.
 */
#include "formbase.h"

#include "app/programhome.h"
#include "messagebox.h"
#include "session.h"
#include "windowfit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>

TfrmBase::TfrmBase(QWidget *parent)
    : QDialog(parent)
{
    // Only the size changes; the family stays whatever the widget inherited.
    setFont(QFont(font().family(), 9));
}

// Filters a widget and, recursively, every widget already under it; non-widget objects are passed
// over.
void TfrmBase::watch(QObject *object)
{
    if (object->isWidgetType()) {
        object->installEventFilter(this);
        for (QObject *child : object->children())
            watch(child);
    }
}

void TfrmBase::childEvent(QChildEvent *event)
{
    QDialog::childEvent(event);
    // Children added to the dialog itself arrive here, and each brings its existing subtree into
    // the filter.
    if (event->added())
        watch(event->child());
}

bool TfrmBase::FormKeyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Any modifier but the keypad flag cancels the rule, so keypad Enter counts while Ctrl+Enter
    // or Shift+Enter reach the widget.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    QWidget *focus = focusWidget();
    // Multi-line editors and item views keep Enter for themselves.
    if (qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
        || qobject_cast<QAbstractItemView *>(focus))
        return false;
    focusNextChild();
    return true;
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        // Returning true stops the watched widget from seeing the key at all, so its own Enter
        // handling never runs.
        if (FormKeyPress(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmBase::keyPressEvent(QKeyEvent *event)
{
    if (FormKeyPress(event))
        return;
    // A dialog would otherwise accept on Enter or close on Escape inside a page.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isWindow())
        return;
    QDialog::keyPressEvent(event);
}

void TfrmBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_centred limits this to the first show, so a dialog the user moved and reopens stays where
    // it was. Example: a main frame centred at (800, 450) and a 400×300 dialog give a top-left of
    // (600, 300).
    if (isWindow() && !m_centred) {
        m_centred = true;
        if (QWidget *main = Session::mainWindow(); main && main != this) {
            const QRect r = main->frameGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
        // Centred on a small or restored main window, a tall dialog would reach past the screen.
        WindowFit::keepOnScreen(this);
    }
}

// --- help pages ---------------------------------------------------------------------------------

namespace {

HelpPages::Opener &currentOpener()
{
    static HelpPages::Opener opener = [](const QString &file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    return opener;
}

QString existingPage(const QWidget *widget)
{
    const QString name = HelpPages::formName(widget);
    if (name.isEmpty())
        return {};
    const QString file = HelpPages::folder() + name + QStringLiteral(".html");
    // Empty when the widget is not a form or its page file is absent, so pageFor can move on.
    return QFileInfo::exists(file) ? file : QString();
}

/** Opens the page of the window in front on F1, before the focus widget sees the key. */
class F1Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // The key goes to the focus widget of the window in front: that is where the user asks.
        HelpPages::open(HelpPages::pageFor(static_cast<QWidget *>(watched)));
        // Returning true consumes F1, so neither the focus widget nor its parents handle it.
        return true;
    }
};

}

namespace HelpPages {

Opener setOpener(Opener opener)
{
    // The replaced opener is returned so a caller can put it back later.
    Opener old = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return old;
}

QString folder()
{
    if (Session::isInstalled() && !Session::ctx().AppPath.isEmpty())
        return Session::ctx().AppPath + QStringLiteral("Help/");
    // When the program is not installed or the session has no path, the home named on the command
    // line is used.
    return ProgramHome::resolve(ProgramHome::homeArgument(QCoreApplication::arguments())) + QStringLiteral("Help/");
}

QString indexFile()
{
    if (Session::isInstalled() && !Session::ctx().HelpFile.isEmpty())
        return Session::ctx().HelpFile;
    return folder() + QStringLiteral("index.html");
}

QString formName(const QWidget *widget)
{
    static const QRegularExpression form(QStringLiteral("^T?(frm[A-Za-z0-9_]+)$"));
    if (!widget)
        return {};
    // The objectName wins, and the class name is tried only when it does not match. Example: a
    // widget named PageControl1 of class QWidget matches neither and gives empty.
    if (const auto m = form.match(widget->objectName()); m.hasMatch())
        return m.captured(1);
    if (const auto m = form.match(QLatin1String(widget->metaObject()->className())); m.hasMatch())
        return m.captured(1);
    return {};
}

QString pageFor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->isWindow()) {
            // The main window: the page in its current tab tells more than the window itself.
            // Each tab holds its page in a sheet of its own.
            if (const auto *main = qobject_cast<const QMainWindow *>(w))
                if (const auto *tabs = qobject_cast<const QTabWidget *>(main->centralWidget()))
                    if (const QWidget *sheet = tabs->currentWidget()) {
                        QList<const QWidget *> candidates{sheet};
                        for (const QWidget *child : sheet->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                            candidates << child;
                        for (const QWidget *c : std::as_const(candidates))
                            if (const QString page = existingPage(c); !page.isEmpty())
                                return page;
                    }
        }
        if (const QString page = existingPage(w); !page.isEmpty())
            return page;
        // The walk stops at the window, so a dialog never shows its parent window's page.
        if (w->isWindow())
            break;
    }
    return indexFile();
}

bool open(const QString &file)
{
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ShowErrorBox(QStringLiteral("帮助文件不存在：") + file);
        return false;
    }
    return currentOpener()(file);
}

void installF1(QApplication &app)
{
    static QPointer<QObject> installed;
    // QPointer becomes null once the filter is destroyed with its application, which allows a
    // later install; otherwise a second call is ignored.
    if (installed)
        return;
    installed = new F1Filter(&app);
    app.installEventFilter(installed);
}

}
