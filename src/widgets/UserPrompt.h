#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

// The one road for questions, warnings and file choices. By default each is a
// QMessageBox or QFileDialog; tests install an Answerer, which sees every
// request at once, so no nested event loop ever runs (the callback forms still
// get its answer on a later turn of the event loop, as from a real box).
//
// A file choice starts where the caller says; without a place (or with a bare
// file name) it starts in the folder of the last choice, else in the home
// folder. The last folder is kept in the settings.
//
// Two forms: the blocking helpers (ask, warn, openFileName, saveFileName with a
// filter) return the answer; the others open the box with open(), return at
// once and hand the answer to a callback later. Every callback takes a context
// object: when the context is gone before the answer, the callback is dropped.
class UserPrompt
{
public:
    enum class Kind { Warning, Question, OpenFile, SaveFile, Folder, Information };

    struct Request
    {
        Kind kind = Kind::Warning;
        QString title;
        QString text; // message text, or the proposed path or folder of a file choice
        QStringList buttons; // texts of a question's buttons, in order
        bool nonNativeDialog = false; // file choice: our own dialog, not the platform's
        QString filter; // file choice: the name filter
    };

    class Answerer
    {
    public:
        virtual ~Answerer() = default;
        // A question: the index of the clicked button, -1 for a closed box.
        // A warning: the answer is ignored.
        virtual int answer(const Request &request) = 0;
        // A file choice: the chosen path, empty for a cancel.
        virtual QString chooseFile(const Request &request) = 0;
    };

    UserPrompt() = delete;

    // Not owned; null returns to the real boxes and dialogs.
    static void setAnswerer(Answerer *answerer);
    static Answerer *answerer();

    // A modal question with the buttons "Да" / "Нет"; true only for Yes.
    static bool ask(QWidget *parent, const QString &title, const QString &text);
    // A modal warning with an OK button.
    static void warn(QWidget *parent, const QString &title, const QString &text);
    // Modal file choices: the chosen path, empty when cancelled.
    static QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                                const QString &filter = QString());
    static QString saveFileName(QWidget *parent, const QString &title, const QString &file,
                                const QString &filter = QString());

    // A warning box with one OK button, opened without waiting. dress, when
    // set, is called with the box before it opens (a name, a look).
    static void warning(QWidget *parent, const QString &title, const QString &text,
                        std::function<void(QWidget *)> dress = {});
    // An information box with one OK button, opened without waiting.
    static void information(QWidget *parent, const QString &title, const QString &text);
    // The same, and closed() later, once the box is closed; nothing when
    // context is gone by then.
    static void information(QWidget *parent, const QString &title, const QString &text, QObject *context,
                            std::function<void()> closed);
    // A question box with one button per text, each in the given role, and
    // done(index of the clicked button, or -1) later. announce, when set, is
    // called with the box before its buttons are added and it opens.
    static void question(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                         const QList<QPair<QString, QMessageBox::ButtonRole>> &buttons, QObject *context,
                         std::function<void(int)> done, std::function<void(QWidget *)> announce = {});
    // Asks for a file name to save under, starting at proposedPath; done(path,
    // empty for a cancel) later. nonNative picks our own dialog, whose accept
    // button says acceptLabel; announce, when set, is called with the dialog
    // before it opens.
    static void saveFileName(QWidget *parent, const QString &caption, const QString &proposedPath,
                             bool nonNative, const QString &acceptLabel, QObject *context,
                             std::function<void(const QString &)> done,
                             std::function<void(QWidget *)> announce = {});
    // Asks for a folder (folders only, links not resolved), starting at
    // folder; done(path, empty for a cancel) later. nonNative picks our own
    // dialog; announce, when set, is called with the dialog before it opens.
    static void chooseFolder(QWidget *parent, const QString &caption, const QString &folder, bool nonNative,
                             QObject *context, std::function<void(const QString &)> done,
                             std::function<void(QWidget *)> announce = {});
    // Asks for one existing file in folder; done(path, empty for a cancel)
    // later. nonNative picks our own dialog; announce as for saveFileName.
    static void openFileName(QWidget *parent, const QString &caption, const QString &folder,
                             const QString &filter, bool nonNative, QObject *context,
                             std::function<void(const QString &)> done,
                             std::function<void(QWidget *)> announce = {});
};
