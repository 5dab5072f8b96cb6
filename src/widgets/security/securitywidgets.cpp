/*
 * Builds the pieces the security dialogs share: password boxes, reminder-question boxes, a
 * per-character key filter, and a dialog that asks before closing with changed input. The guarded
 * dialog compares a snapshot of its inputs with the one taken by markClean(), so markClean() has
 * to run after the fields are filled. If it runs earlier, every later close asks.
 */
#include "securitywidgets.h"

#include "app/editorhelpers.h"
#include "app/messagebox.h"
#include "security/operatorstore.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>

namespace {

/** Password boxes show "*" whatever the platform's echo character is. */
class StarEchoStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Any other hint goes to the base style, so the echo character is the only thing that
        // changes.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}

QLineEdit *makePasswordEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(maxLength);
    // The style is parented to the edit so it is deleted with the edit, because setStyle does not
    // take ownership.
    auto *style = new StarEchoStyle;
    style->setParent(edit);
    edit->setStyle(style);
    return edit;
}

void makeReadOnly(QLineEdit *edit)
{
    edit->setReadOnly(true);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, QColor(0xe0, 0xe0, 0xe0));
    edit->setPalette(pal);
    edit->setFocusPolicy(Qt::NoFocus);
}

QComboBox *makeQuestionBox(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // NoInsert keeps a typed question out of the list, while the text itself stays in the edit.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(presetQuestions());
    // No preset is chosen at first: index -1 and empty text leave the question blank until one is
    // picked or typed.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    box->lineEdit()->setMaxLength(OperatorStore::QuestionWidth);
    return box;
}

KeyFilter::KeyFilter(QLineEdit *edit, std::function<bool(QChar)> accept, QString message)
    : QObject(edit)
    , m_accept(std::move(accept))
    , m_message(std::move(message))
{
    edit->installEventFilter(this);
}

bool KeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    QString typed;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts (Ctrl+C, Ctrl+A...) and keys without a character pass.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        typed = key->text();
        // A single non-printable character such as Backspace, Tab or Enter passes unchecked. Any
        // other text is checked one character at a time below.
        if (typed.size() == 1 && !typed[0].isPrint())
            return false;
    } else if (event->type() == QEvent::InputMethod) {
        // Text committed by an input method gets the same check, so one refused character drops
        // the whole commit.
        typed = static_cast<QInputMethodEvent *>(event)->commitString();
    } else {
        return QObject::eventFilter(watched, event);
    }
    for (QChar c : std::as_const(typed)) {
        if (!m_accept(c)) {
            ShowWarnBox(m_message);
            // Returning true swallows the event, so none of the refused text reaches the edit.
            return true;
        }
    }
    return false;
}

void TfrmGuardedDialog::markClean()
{
    m_clean = InputState(this);
}

bool TfrmGuardedDialog::hasUnsavedInput() const
{
    return InputState(this) != m_clean;
}

void TfrmGuardedDialog::reject()
{
    // Only a visible dialog with changed input asks. Answering No keeps it open.
    if (isVisible() && hasUnsavedInput() && !AskYesNo(unsavedQuestion()))
        return;
    TfrmBase::reject();
}

void TfrmGuardedDialog::closeSaved()
{
    // The snapshot is refreshed first so that hasUnsavedInput() reports no change from here on.
    markClean();
    accept();
}
