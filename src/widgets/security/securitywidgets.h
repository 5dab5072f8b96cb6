#pragma once

#include "app/formbase.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;
class QWidget;

/** A password box: "*" for every character, at most `maxLength` characters. */
QLineEdit *makePasswordEdit(QWidget *parent, const QString &name, int maxLength = 20);
/** Read-only with the grey background of a box the user cannot change. */
void makeReadOnly(QLineEdit *edit);
/** An editable list of the preset reminder questions; typed text is kept. */
QComboBox *makeQuestionBox(QWidget *parent, const QString &name);

/**
 * Lets only some characters into a line edit: Backspace, Tab, Enter and the
 * editing keys pass, a typed (or committed) character that `accept` refuses
 * is dropped with `message` in a warning box.
 */
class KeyFilter : public QObject
{
public:
    KeyFilter(QLineEdit *edit, std::function<bool(QChar)> accept, QString message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool(QChar)> m_accept;
    QString m_message;
};

/**
 * A dialog that asks before typed input is dropped: closing it (Escape, the
 * close button, "关闭") with input changed since markClean() asks `unsavedQuestion()`.
 */
class TfrmGuardedDialog : public TfrmBase
{
    Q_OBJECT
public:
    using TfrmBase::TfrmBase;

public slots:
    void reject() override;

protected:
    void markClean();
    bool hasUnsavedInput() const;
    /** Closes without asking (after a save). */
    void closeSaved();
    virtual QString unsavedQuestion() const { return QStringLiteral("输入的内容尚未保存，确定要关闭吗？"); }

private:
    QStringList m_clean;
};
