/*
 * For the recorder's lifetime, recording handlers replace those of the message-box and input-box
 * seams. Questions are answered from the queued answers, then the default; inputs take queued
 * texts or are cancelled. The destructor reinstalls the handlers it displaced.
 */
#include "messagerecorder.h"

MessageRecorder::MessageRecorder()
{
    m_previous = MessageBoxSeam::install([this](const MessageBoxSeam::Message &m) {
        m_messages.append(m);
        if (m.kind != MessageBoxSeam::Kind::Question)
            return true;
        return m_answers.isEmpty() ? m_default : m_answers.takeFirst();
    });
    m_previousInput = InputBoxSeam::install([this](const InputBoxSeam::Request &r) -> std::optional<QString> {
        m_inputRequests.append(r);
        return m_inputs.isEmpty() ? std::nullopt : m_inputs.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
    MessageBoxSeam::install(std::move(m_previous));
    InputBoxSeam::install(std::move(m_previousInput));
}
