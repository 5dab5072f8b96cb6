#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

/**
 * The four message boxes. Every message of the program goes through them, and
 * they all go through one seam (`MessageBoxSeam`) that tests replace to read the
 * text and title and to choose the answer.
 */
void ShowInfoBox(const QString &text, const QString &title = QStringLiteral("友情提示"));
void ShowWarnBox(const QString &text, const QString &title = QStringLiteral("系统警告"));
void ShowErrorBox(const QString &text, const QString &title = QStringLiteral("错误提示"));
bool AskYesNo(const QString &text, const QString &title = QStringLiteral("系统询问"));

/**
 * The one-line input box: returns true and sets `value` when the user
 * confirms, false (value unchanged) when cancelled. `value` holds the default
 * on entry. Goes through InputBoxSeam so tests can answer.
 */
bool InputQuery(const QString &title, const QString &prompt, QString &value);

namespace MessageBoxSeam {

enum class Kind { Info, Warning, Error, Question, LoginWarning };

struct Message
{
    Kind kind;
    QString text;
    QString title;
};

/** Shows a message; returns true for "Yes" (questions) and true for the others. */
using Handler = std::function<bool(const Message &)>;

/** Replaces the handler; returns the previous one. An empty handler restores the real boxes. */
Handler install(Handler handler);
/** Shows through the installed handler (the real box when none). */
bool show(Kind kind, const QString &text, const QString &title);
/** The parent the real boxes use (the main window once it exists). */
void setParentWidget(QWidget *parent);

}

namespace InputBoxSeam {
struct Request
{
    QString title;
    QString prompt;
    QString defaultValue;
};
/** Returns the answer, or nullopt for Cancel. */
using Handler = std::function<std::optional<QString>(const Request &)>;
/** Replaces the handler; returns the previous one. An empty handler restores the real box. */
Handler install(Handler handler);
}
