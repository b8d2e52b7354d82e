// Records every message box shown while it lives, instead of showing it, and
// answers with a chosen button.
#pragma once

#include "kestrune/base/messagebox.h"

#include <QtCore/QList>

namespace testsupport {

class MessageCapture {
public:
    explicit MessageCapture(kestrune::MsgResult answer = kestrune::MsgResult::Ok);
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    void setAnswer(kestrune::MsgResult answer) { m_answer = answer; }
    const QList<kestrune::MessageBoxRequest>& boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); }

private:
    kestrune::MsgResult m_answer;
    QList<kestrune::MessageBoxRequest> m_boxes;
    kestrune::MessageBoxHandler m_previous;
};

} // namespace testsupport
