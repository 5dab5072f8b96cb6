#pragma once

#include "app/messagebox.h"

#include <QList>
#include <QString>

/**
 * Replaces the message boxes while it lives: records each message and answers
 * questions from a queue (Yes when the queue is empty, unless told otherwise).
 */
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();

    void answerNext(bool yes) { m_answers.append(yes); }
    void setDefaultAnswer(bool yes) { m_default = yes; }

    const QList<MessageBoxSeam::Message> &messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }
    MessageBoxSeam::Message last() const { return m_messages.isEmpty() ? MessageBoxSeam::Message{} : m_messages.last(); }
    QString lastText() const { return last().text; }
    QString lastTitle() const { return last().title; }
    void clear() { m_messages.clear(); }

private:
    QList<MessageBoxSeam::Message> m_messages;
    QList<bool> m_answers;
    bool m_default = true;
    MessageBoxSeam::Handler m_previous;
};
