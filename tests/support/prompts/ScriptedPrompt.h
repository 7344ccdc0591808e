#pragma once

#include "UserPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace TestSupport {

// The modal answerer of tests: installed while it lives, it records every
// box and file dialog (kind, title, text) and answers at once from its
// script, so no nested event loop ever runs. Unscripted questions are
// closed (-1) and unscripted file choices cancelled.
class ScriptedPrompt : public UserPrompt::Answerer
{
public:
    ScriptedPrompt();
    ~ScriptedPrompt() override;

    // The next question is answered with the button of that text.
    void clickNext(const QString &buttonText) { m_clicks.append(buttonText); }
    // The next file choice gives that path (empty: cancel).
    void chooseNext(const QString &path) { m_files.append(path); }

    QList<UserPrompt::Request> seen() const { return m_seen; }
    QStringList titles() const;
    void clearSeen() { m_seen.clear(); }

    int answer(const UserPrompt::Request &request) override;
    QString chooseFile(const UserPrompt::Request &request) override;

private:
    QList<UserPrompt::Request> m_seen;
    QStringList m_clicks;
    QStringList m_files;
    UserPrompt::Answerer *m_previous = nullptr;
};

} // namespace TestSupport
