#pragma once

#include "NodeModel.h"
#include "records/Storage.h" // the vault's own, not the organisation store

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>

class CommandManager;
class ContactList;
class ZKBaseChat;
class ZK_Crypt;
class FileLoader;

namespace logic::note {

class File;

// The controller of the notes vault. It owns the client's copy of the vault
// tree and the list model of the folder on show, reads folder records when the
// section opens and when a folder is entered for the first time, and runs
// every edit, the attachments and the per-node operations. Outcomes reach the
// pages as okMessage and errorMessage.
//
// Generations: init() starts a new generation of the tree. Every request, key
// callback and file transfer is tied to the generation that started it and is
// dropped when a later init() (or the controller's end) has replaced it, so a
// late reply never touches a folder or record that init() deleted. Targets are
// also held by QPointer, so a record deleted otherwise is skipped.
//
// Without the own record or a usable own group key nothing is encrypted or
// sent: the vault shows the empty root and the failure text.
//
// A lost link: the read of the folder being opened (the root after init(),
// or a folder entered) that got no answer is asked again once the link is
// signed in again (linkSignedIn), while the user still stands where it was
// asked. The vault's key asked for on the lost link is asked again by the key
// requests themselves.
//
// Writes: nothing is confirmed before the server's answer, and nothing is
// written into a folder whose content the server has not confirmed (a folder
// whose creation is unanswered, or one whose last write failed). A failed
// write undoes its change, reads the folder again and reports writeFailed.
class Director : public QObject
{
    Q_OBJECT
    Q_PROPERTY(logic::note::NodeModel *nodeModel READ nodeModel CONSTANT)

public:
    // Where the controller finds the signed-in user's record, the key
    // requests and the request layer. Null members take the process-wide
    // instances (the command manager when a request is sent).
    struct Services
    {
        ContactList *contacts = nullptr;
        ZK_Crypt *crypt = nullptr;
        CommandManager *manager = nullptr;
        // Makes the file loader of one attachment transfer (parent given);
        // empty: the program's own loader.
        std::function<FileLoader *(const ZKBaseChat *owner, QObject *parent)> makeLoader;
    };

    // A folder read again after a failed write is tried this often, this far apart.
    static constexpr int kReloadAttempts = 120;
    static constexpr int kReloadRetryMs = 1000;

    explicit Director(QObject *parent = nullptr);
    explicit Director(const Services &services, QObject *parent = nullptr);
    ~Director() override;

    void init();
    // The link is signed in (again): the folder read a lost link took away is asked again.
    void linkSignedIn();
    void selectFolder(Folder *folder);
    void selectOldFolder(Folder *folder);
    void selectHomeFolder();
    void selectBackFolder();

    NodeModel *nodeModel() const { return m_model; }
    Storage &storage() { return m_storage; }
    // A folder whose record read has not been answered yet.
    bool isReading(const Folder *folder) const;
    // A folder whose creation the server has not confirmed yet.
    bool isUnconfirmed(const Folder *folder) const { return m_unconfirmed.contains(folder); }

    Q_INVOKABLE void getOldRoot();
    Q_INVOKABLE void getOldNote(logic::note::Folder *folder);
    Q_INVOKABLE void updateOldNode(logic::note::Node *node);
    Q_INVOKABLE void createOldNode(logic::note::Node *node);
    Q_INVOKABLE void createOldFolder(logic::note::Folder *parent, logic::note::Folder *folder);
    Q_INVOKABLE void deleteOldNode(logic::note::Node *node);
    Q_INVOKABLE void renameOldNote(logic::note::Node *node, const QString &name);
    Q_INVOKABLE void loadFile(logic::note::File *file, const QUrl &url);
    Q_INVOKABLE void saveFile(logic::note::File *file, const QUrl &url);
    // The last save of the file once more, into the same folder (after a
    // failed download: File::saveFailed).
    Q_INVOKABLE void retrySaveFile(logic::note::File *file);
    Q_INVOKABLE void getTree();
    Q_INVOKABLE void getValue(logic::note::Node *node);
    Q_INVOKABLE void addNote(logic::note::Node *note, logic::note::Folder *folder);
    Q_INVOKABLE void deleteNote(logic::note::Node *note, logic::note::Folder *folder);
    Q_INVOKABLE void saveNote(logic::note::Node *note);
    Q_INVOKABLE void updateDisplayInfo(logic::note::Node *note);
    Q_INVOKABLE void renameNote(logic::note::Node *node, const QString &name);
    Q_INVOKABLE void getShared();
    Q_INVOKABLE void shareNote(logic::note::Node *note);
    Q_INVOKABLE bool canCreateNode(const QString &name) const;
    Q_INVOKABLE bool canRenameNode(const QString &name) const;

    // The file name a stored file is saved under: the record's name without
    // blanks, ".", its type (unless the name ends with it already); every
    // separator, control character and leading dot removed so that it stays
    // inside the chosen folder ("file" when nothing is left).
    static QString safeFileName(const QString &name, const QString &type);

Q_SIGNALS:
    void okMessage(const QString &message);
    void errorMessage(const QString &message);
    // A change the server did not confirm: undone, the folder read again.
    // The section shows it whether or not a record page is open.
    void writeFailed(const QString &message);

private:
    // The controller's failure texts, translated in its own context.
    static QString timeoutText();
    static QString busyText();
    static QString noKeyText();
    static QString notWritableText();

    const ZKBaseChat *owner() const;
    CommandManager *manager() const;
    // The own record holds a usable key; otherwise emits the failure text.
    bool requireKey();
    // Sets the standard callbacks, ties the request to the generation and
    // sends it unless an equal one is pending or it cannot be prepared.
    template<class Request> bool send(std::unique_ptr<Request> request);
    void finishRead(Folder *folder);
    // Reads the folder's record again without changing the folder on show
    // (unless the folder or one below it is on show).
    void reload(Folder *folder);
    void read(Folder *folder, bool show, int attempt = 0);
    // A read after a failed write that failed too: tried again a little later.
    void retryReload(const QPointer<Folder> &folder, int attempt);
    // The server's copy of the folder is known: false (and the reason shown,
    // a read started) when it is not.
    bool requireWritable(Folder *folder);
    // Sends one write of a folder's record; on failure runs undo, reads the
    // folder again and reports it.
    template<class Request>
    void sendWrite(std::unique_ptr<Request> request, Folder *written, std::function<void()> undo);
    void undoWrite(Folder *written, const std::function<void()> &undo, bool timedOut);
    // Shows the folder again when it or a folder below it is on show.
    void refreshShown(Folder *folder);
    FileLoader *makeLoader(QObject *parent);
    // Asks whether to open a saved attachment and opens it on "yes".
    void offerToOpen(const QString &path);

    Services m_services;
    Storage m_storage;
    NodeModel *m_model = nullptr;
    // Parent of everything tied to the current tree generation.
    QObject *m_generation = nullptr;
    QSet<const Folder *> m_reading;
    // Reads whose folder is to be shown when they end.
    QSet<const Folder *> m_showWhenRead;
    QSet<const Folder *> m_unconfirmed;
    // The folder the user was opening when its read got no answer.
    QPointer<Folder> m_unanswered;
};

} // namespace logic::note
