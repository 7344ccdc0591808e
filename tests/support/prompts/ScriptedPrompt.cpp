/*
 * Answers UserPrompt requests from a prepared script in place of the answerer set before it, which
 * the destructor puts back, so instances have to be destroyed in reverse order.
 */
#include "ScriptedPrompt.h"

namespace TestSupport {

ScriptedPrompt::ScriptedPrompt()
    : m_previous(UserPrompt::answerer())
{
    UserPrompt::setAnswerer(this);
}

ScriptedPrompt::~ScriptedPrompt()
{
    UserPrompt::setAnswerer(m_previous);
}

QStringList ScriptedPrompt::titles() const
{
    QStringList result;
    for (const UserPrompt::Request &request : m_seen)
        result.append(request.title);
    return result;
}

int ScriptedPrompt::answer(const UserPrompt::Request &request)
{
    m_seen.append(request);
    if (request.kind != UserPrompt::Kind::Question || m_clicks.isEmpty())
        return -1;
    // The click is used up even when no button has that text; indexOf then gives -1, as for a
    // closed box.
    return request.buttons.indexOf(m_clicks.takeFirst());
}

QString ScriptedPrompt::chooseFile(const UserPrompt::Request &request)
{
    m_seen.append(request);
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

} // namespace TestSupport
