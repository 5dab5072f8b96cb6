/*
 * Routes every message box and input box through a replaceable handler kept in a function-local
 * static. `show` and `ask` call the installed handler when one is set, and otherwise build a real
 * modal Qt dialog. `install` swaps in a new handler and returns the old one, so a caller can put
 * it back later. `ShowInfoBox`, `ShowWarnBox`, `ShowErrorBox`, `AskYesNo` and `InputQuery` only
 * map onto these seams. The real message box is parented on the widget given to `setParentWidget`,
 * or on the active window when there is none.
 */
#include "messagebox.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace MessageBoxSeam {

namespace {
// A function-local static is built on first use, so it exists whenever `show` runs, even during
// static initialisation; it stays empty until `install` is called.
Handler &handler()
{
    static Handler h;
    return h;
}
// A `QPointer`, so a parent that has been destroyed reads as null and `showReal` falls back to the
// active window.
QPointer<QWidget> &parentWidget()
{
    static QPointer<QWidget> p;
    return p;
}

bool showReal(const Message &m)
{
    QMessageBox box(parentWidget() ? parentWidget().data() : QApplication::activeWindow());
    box.setWindowTitle(m.title);
    box.setText(m.text);
    // Only `LoginWarning` gets the warning icon; `Info`, `Warning`, `Error` and `Question` show no
    // icon.
    box.setIcon(m.kind == Kind::LoginWarning ? QMessageBox::Warning : QMessageBox::NoIcon);
    // A question answers true only when the yes button was clicked; the no button, or closing the
    // box any other way, leaves `clickedButton` different from `yes` and gives false.
    if (m.kind == Kind::Question) {
        QPushButton *yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        return box.clickedButton() == yes;
    }
    // Every kind other than `Question` has one button and always reports true.
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
    return true;
}
}

Handler install(Handler h)
{
    // The previous handler is moved out before the new one goes in, so a test can hand it back to
    // `install` to restore it.
    Handler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

bool show(Kind kind, const QString &text, const QString &title)
{
    const Message m{kind, text, title};
    // An empty `std::function` converts to false, so with nothing installed the real box is shown.
    return handler() ? handler()(m) : showReal(m);
}

void setParentWidget(QWidget *parent)
{
    parentWidget() = parent;
}

}

void ShowInfoBox(const QString &text, const QString &title)
{
    MessageBoxSeam::show(MessageBoxSeam::Kind::Info, text, title);
}

void ShowWarnBox(const QString &text, const QString &title)
{
    MessageBoxSeam::show(MessageBoxSeam::Kind::Warning, text, title);
}

void ShowErrorBox(const QString &text, const QString &title)
{
    MessageBoxSeam::show(MessageBoxSeam::Kind::Error, text, title);
}

bool AskYesNo(const QString &text, const QString &title)
{
    return MessageBoxSeam::show(MessageBoxSeam::Kind::Question, text, title);
}

namespace InputBoxSeam {
namespace {
Handler &handler()
{
    static Handler h;
    return h;
}
}

Handler install(Handler h)
{
    Handler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

std::optional<QString> ask(const Request &r)
{
    // An installed handler's answer is returned as is, and nullopt stands for Cancel; the real box
    // below parents on the active window, not on the `setParentWidget` widget.
    if (handler())
        return handler()(r);
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(r.title);
    box.setLabelText(r.prompt);
    box.setTextValue(r.defaultValue);
    box.setOkButtonText(QStringLiteral("确定"));
    box.setCancelButtonText(QStringLiteral("取消"));
    // Cancel, Escape or closing the dialog all count as not accepted and give nullopt.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}
}

bool InputQuery(const QString &title, const QString &prompt, QString &value)
{
    // `value` goes in as the default text; on cancel it is left untouched and false is returned.
    const std::optional<QString> answer = InputBoxSeam::ask({title, prompt, value});
    if (!answer)
        return false;
    value = *answer;
    return true;
}
