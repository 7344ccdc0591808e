#include "Director.h"

#include "CommandManager.h"
#include "ContactList.h"
#include "DirectorSend.h"
#include "GroupKey.h"
#include "OldGetNode.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "notes_logging.h"

#include <QTimer>

namespace logic::note {

Director::Director(QObject *parent)
    : Director(Services(), parent)
{
}

Director::Director(const Services &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_generation(new QObject(this))
{
    qCInfo(noteDirectorLogger) << "logic::note::Director::Director(QObject *)";
    m_storage.clear();
    m_model = new NodeModel(m_storage.root(), this);
}

Director::~Director()
{
    // Nothing of this generation may run while the tree goes.
    delete m_generation;
    m_generation = nullptr;
}

QString Director::timeoutText()
{
    return tr("Сервер не отвечает");
}

QString Director::busyText()
{
    return tr("Запрос уже выполняется");
}

QString Director::noKeyText()
{
    return tr("Ключ шифрования записей недоступен");
}

QString Director::notWritableText()
{
    return tr("Содержимое папки ещё не подтверждено сервером. Повторите, когда папка будет прочитана.");
}

const ZKBaseChat *Director::owner() const
{
    ContactList *contacts = m_services.contacts ? m_services.contacts : ContactList::getInstance();
    return contacts->ownRecord();
}

CommandManager *Director::manager() const
{
    return m_services.manager ? m_services.manager : CommandManager::Context::s_manager;
}

bool Director::requireKey()
{
    if (GroupKey::isUsable(owner()))
        return true;
    qCWarning(noteDirectorLogger) << "no usable own group key; the vault stays closed";
    emit errorMessage(noKeyText());
    return false;
}

bool Director::isReading(const Folder *folder) const
{
    return m_reading.contains(folder);
}

void Director::init()
{
    qCInfo(noteDirectorLogger) << "void logic::note::Director::init()";
    // A new generation: whatever the previous one still waits for is dropped.
    delete m_generation;
    m_generation = new QObject(this);
    m_reading.clear();
    m_showWhenRead.clear();
    m_unconfirmed.clear();
    m_unanswered = nullptr;
    m_storage.clear();
    // Nothing is written into the root until its record has been read:
    // a write now would replace the server's record with an empty one.
    m_storage.root()->setLoaded(false);
    m_storage.root()->setOldKey(OldKey());
    m_model->select(m_storage.root());

    const ZKBaseChat *me = owner();
    if (!me) {
        qCWarning(noteDirectorLogger) << "no own record; the vault stays closed";
        emit errorMessage(noKeyText());
        return;
    }
    ZK_Crypt *crypt = m_services.crypt ? m_services.crypt : ZK_Crypt::getInstance();
    // The own record is the process store's; the key answer fills its table.
    auto *user = qobject_cast<ZK_User *>(const_cast<ZKBaseChat *>(me));
    crypt->getGroupKey(
        user, [this] { getOldRoot(); }, m_generation);
}

void Director::getOldRoot()
{
    qCInfo(noteDirectorLogger) << "void logic::note::Director::getOldRoot()";
    if (!requireKey())
        return;
    m_storage.root()->setKey(QStringLiteral("root"), owner());
    getOldNote(m_storage.root());
}

void Director::getOldNote(Folder *folder)
{
    // Vault names are private: folders are named in the log by id only.
    qCInfo(noteDirectorLogger) << "void logic::note::Director::getOldNote(logic::note::Folder *)"
                               << (folder ? folder->id() : -2);
    read(folder, true);
}

void Director::reload(Folder *folder)
{
    read(folder, false);
}

void Director::read(Folder *folder, bool show, int attempt)
{
    if (!folder)
        return;
    if (m_reading.contains(folder)) {
        if (show)
            m_showWhenRead.insert(folder);
        return;
    }
    if (!requireKey())
        return;
    auto request = std::make_unique<command::note::OldGetNode>(folder, owner());
    QPointer<Folder> target(folder);
    const Folder *raw = folder;
    request->onDone = [this, target, raw, show](Folder *) {
        const bool shown = m_showWhenRead.remove(raw) || show;
        if (!target)
            return;
        if (shown)
            finishRead(target);
        else {
            m_reading.remove(raw);
            target->setLoaded(true);
            refreshShown(target);
        }
    };
    // A failed or expired read may be tried again by entering the folder
    // again; a read after a failed write is tried again by itself, quietly.
    request->onFinished = [this, raw, target, show, attempt](bool ok) {
        m_reading.remove(raw);
        m_showWhenRead.remove(raw);
        if (!ok && !show)
            retryReload(target, attempt);
    };
    if (!show)
        request->onFail = [](ResponseError, const QString &) {};
    request->onTimeout = [this, raw, target, show, attempt] {
        m_reading.remove(raw);
        m_showWhenRead.remove(raw);
        if (show) {
            m_unanswered = target;
            emit errorMessage(timeoutText());
        } else {
            retryReload(target, attempt);
        }
    };
    m_reading.insert(folder);
    if (!send(std::move(request)))
        m_reading.remove(folder);
}

void Director::linkSignedIn()
{
    Folder *folder = m_unanswered;
    m_unanswered = nullptr;
    if (!folder || folder->isLoaded())
        return;
    // Only while the user still waits for it: on the folder itself (the
    // root after init()) or where it was entered from.
    const Folder *shown = m_model->folder();
    if (shown != folder && shown != folder->folder())
        return;
    qCInfo(noteDirectorLogger) << "signed in again: the folder being opened is read again" << folder->id();
    read(folder, true);
}

void Director::retryReload(const QPointer<Folder> &folder, int attempt)
{
    if (!folder || folder->isLoaded() || attempt + 1 >= kReloadAttempts)
        return;
    QTimer::singleShot(kReloadRetryMs, m_generation, [this, folder, attempt] {
        if (folder && !folder->isLoaded())
            read(folder, false, attempt + 1);
    });
}

void Director::finishRead(Folder *folder)
{
    if (!folder)
        return;
    m_reading.remove(folder);
    folder->setLoaded(true);
    m_model->select(folder);
}

void Director::refreshShown(Folder *folder)
{
    for (const Folder *shown = m_model->folder(); shown; shown = shown->folder()) {
        if (shown == folder) {
            m_model->select(folder);
            return;
        }
    }
}

void Director::selectFolder(Folder *folder)
{
    if (folder)
        m_model->select(folder);
}

void Director::selectOldFolder(Folder *folder)
{
    if (!folder)
        return;
    // A folder whose creation is unanswered has no record to read yet.
    if (folder->isLoaded() || m_unconfirmed.contains(folder))
        m_model->select(folder);
    else
        getOldNote(folder);
}

void Director::selectHomeFolder()
{
    m_model->select(m_storage.root());
}

void Director::selectBackFolder()
{
    Folder *current = m_model->folder();
    if (current && current->folder())
        m_model->select(current->folder());
}

bool Director::canCreateNode(const QString &) const
{
    return true;
}

bool Director::canRenameNode(const QString &) const
{
    return true;
}

} // namespace logic::note

#include "moc_Director.cpp"
