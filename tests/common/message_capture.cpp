/*
 * Records each message box request and answers it, putting the previous handler back when
 * destroyed.
 */
#include "message_capture.h"

namespace testsupport {

MessageCapture::MessageCapture(kestrune::MsgResult answer)
    : m_answer(answer)
{
    // m_answer is read per request, so setAnswer changes the answers to later boxes.
    m_previous = kestrune::SetMessageBoxHandler([this](const kestrune::MessageBoxRequest& request) {
        m_boxes.append(request);
        return m_answer;
    });
}

MessageCapture::~MessageCapture()
{
    kestrune::SetMessageBoxHandler(std::move(m_previous));
}

} // namespace testsupport
