#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The one place where the program asks the user something: yes/no
// questions, warnings and file choices. By default these are QMessageBox and
// QFileDialog; tests install an answerer that records what was asked and
// answers at once, without a nested event loop.
class UserPrompt
{
public:
    enum class Kind { Question, Warning, OpenFile, SaveFile };

    struct Request
    {
        Kind kind = Kind::Question;
        QWidget *parent = nullptr;
        QString title;
        QString text; // question or warning text; the start folder or file of a file choice
        QString filter; // file choices only
    };

    // Answers requests in place of the dialogs.
    class Answerer
    {
    public:
        virtual ~Answerer() = default;
        // Questions: true for Yes. Warnings: the result is ignored.
        virtual bool confirm(const Request &request) = 0;
        // File choices: the chosen path, empty when cancelled.
        virtual QString chooseFile(const Request &request) = 0;
    };

    // A modal question with the question icon and the buttons tr("Да") / tr("Нет");
    // true only for Yes.
    static bool ask(QWidget *parent, const QString &title, const QString &text);
    // A modal warning with an OK button.
    static void warn(QWidget *parent, const QString &title, const QString &text);
    static QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                                const QString &filter = QString());
    static QString saveFileName(QWidget *parent, const QString &title, const QString &file,
                                const QString &filter = QString());

    // Installs an answerer (not owned); null restores the dialogs.
    static void setAnswerer(Answerer *answerer);
};

// An answerer for tests: records every request and answers questions with the
// next scripted answer (Yes when none is left) and file choices with the next
// scripted path (cancelled when none is left). Installs itself for its lifetime.
class ScriptedPromptAnswerer : public UserPrompt::Answerer
{
public:
    ScriptedPromptAnswerer();
    ~ScriptedPromptAnswerer() override;

    ScriptedPromptAnswerer(const ScriptedPromptAnswerer &) = delete;
    ScriptedPromptAnswerer &operator=(const ScriptedPromptAnswerer &) = delete;

    bool confirm(const UserPrompt::Request &request) override;
    QString chooseFile(const UserPrompt::Request &request) override;

    QList<bool> answers;
    QStringList files;
    QList<UserPrompt::Request> requests;
};
