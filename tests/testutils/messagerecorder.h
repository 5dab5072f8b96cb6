#pragma once

#include "app/messagebox.h"

#include <QList>
#include <QString>

#include <optional>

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
    /** The next input box gets this text (nullopt: Cancel). Without a queued answer an input box is cancelled. */
    void answerInput(std::optional<QString> text) { m_inputs.append(text); }
    /** Input boxes asked so far. */
    const QList<InputBoxSeam::Request> &inputs() const { return m_inputRequests; }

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
    QList<std::optional<QString>> m_inputs;
    QList<InputBoxSeam::Request> m_inputRequests;
    InputBoxSeam::Handler m_previousInput;
};
