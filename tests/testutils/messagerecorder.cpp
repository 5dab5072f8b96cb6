#include "messagerecorder.h"

MessageRecorder::MessageRecorder()
{
    m_previous = MessageBoxSeam::install([this](const MessageBoxSeam::Message &m) {
        m_messages.append(m);
        if (m.kind != MessageBoxSeam::Kind::Question)
            return true;
        return m_answers.isEmpty() ? m_default : m_answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
    MessageBoxSeam::install(std::move(m_previous));
}
