#include "ContactKeys.h"

#include "Functions.h"
#include "SafeFiles.h"
#include "ZK_Crypt.h"
#include "crypto_logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kFormat = 1;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const QString kFormatKey = QStringLiteral("format");
const QString kContactsKey = QStringLiteral("contacts");
const QString kDigestKey = QStringLiteral("digest");
const QString kRecoveringKey = QStringLiteral("recovering");
const QString kKeyKey = QStringLiteral("key");
const QString kHeldKey = QStringLiteral("held");
const QString kVerifiedKey = QStringLiteral("verified");
const QString kStateKey = QStringLiteral("state");
const QString kChangedKey = QStringLiteral("changed");

QString stateName(ContactKeys::KeyState state)
{
    switch (state) {
    case ContactKeys::KeyState::Changed:
        return QStringLiteral("changed");
    case ContactKeys::KeyState::Unconfirmed:
        return QStringLiteral("unconfirmed");
    case ContactKeys::KeyState::Held:
        return QStringLiteral("held");
    case ContactKeys::KeyState::Known:
    case ContactKeys::KeyState::Unknown:
        break;
    }
    return QStringLiteral("known");
}

bool stateOf(const QString &name, ContactKeys::KeyState *state)
{
    for (const auto candidate : {ContactKeys::KeyState::Known, ContactKeys::KeyState::Changed,
                                 ContactKeys::KeyState::Unconfirmed, ContactKeys::KeyState::Held}) {
        if (name == stateName(candidate)) {
            *state = candidate;
            return true;
        }
    }
    return false;
}

QByteArray digestOf(const QJsonObject &contacts, bool recovering)
{
    QJsonObject covered {{kContactsKey, contacts}, {kRecoveringKey, recovering}, {kFormatKey, kFormat}};
    return QCryptographicHash::hash(QJsonDocument(covered).toJson(QJsonDocument::Compact),
                                    QCryptographicHash::Sha256)
        .toHex();
}

} // namespace

ContactKeys::ContactKeys(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<ContactKeys::StoreState>();
    // The process-wide service lives until the process ends: what is still
    // pending is written when the loop stops.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ContactKeys::flush);
}

ContactKeys::~ContactKeys()
{
    flush();
}

ContactKeys::StoreState ContactKeys::open(const QString &path, bool expected)
{
    close();
    m_path = path;
    QuorvelCommon::SafeFiles::removeLeftoversOf(path);
    QFile file(path);
    if (!file.exists()) {
        m_storeState = expected ? StoreState::Missing : StoreState::Fresh;
    } else if (!file.open(QIODevice::ReadOnly) || !load(file.readAll())) {
        file.close();
        m_entries.clear();
        m_storeState = StoreState::Damaged;
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::rename(path, aside))
            qCWarning(lcCrypto) << "contact keys: cannot keep the damaged store aside as" << aside;
    } else {
        m_storeState = StoreState::Loaded;
    }
    if (m_storeState == StoreState::Missing || m_storeState == StoreState::Damaged) {
        m_recovering = true;
        m_lossWarningDue = true;
        qCWarning(lcCrypto) << "contact keys:" << m_storeState << path
                            << "- keys seen from now on are remembered as not confirmed";
    }
    qCInfo(lcCrypto) << "contact keys:" << m_storeState << m_entries.size() << "contacts";
    if (m_storeState != StoreState::Loaded) {
        m_dirty = true;
        save();
    }
    emit storeStateChanged(m_storeState);
    return m_storeState;
}

void ContactKeys::close()
{
    flush();
    m_entries.clear();
    m_path.clear();
    m_recovering = false;
    m_lossWarningDue = false;
    m_dirty = false;
    if (m_storeState != StoreState::Memory) {
        m_storeState = StoreState::Memory;
        emit storeStateChanged(m_storeState);
    }
}

void ContactKeys::flush()
{
    if (m_dirty)
        save();
}

void ContactKeys::contactListChecked()
{
    if (!m_recovering)
        return;
    m_recovering = false;
    scheduleSave();
}

bool ContactKeys::sameKey(const QByteArray &text, const QByteArray &otherText, QByteArray *otherDer)
{
    if (text == otherText)
        return true;
    if (text.isEmpty() || otherText.isEmpty())
        return false;
    // The same key in another layout is the same key.
    if (otherDer->isEmpty())
        *otherDer = ZK_Crypt::publicKeyDer(otherText);
    const QByteArray der = ZK_Crypt::publicKeyDer(text);
    return !der.isEmpty() && der == *otherDer;
}

ContactKeys::KeyState ContactKeys::check(int userId, const QByteArray &publicKey)
{
    if (userId <= 0 || publicKey.isEmpty())
        return state(userId);
    const auto found = m_entries.find(userId);
    if (found == m_entries.end()) {
        Entry entry;
        entry.key = publicKey;
        entry.state = m_recovering ? KeyState::Unconfirmed : KeyState::Known;
        m_entries.insert(userId, entry);
        scheduleSave();
        if (entry.state != KeyState::Known)
            emit contactChanged(userId);
        return entry.state;
    }
    Entry &entry = *found;
    if (sameKey(publicKey, entry.key, &entry.keyDer)) {
        if (entry.state == KeyState::Held) {
            // The server names the verified key again: nothing is held aside any more.
            qCInfo(lcCrypto) << "contact keys: the verified key of" << userId << "is named again";
            entry.held.clear();
            entry.heldDer.clear();
            entry.state = KeyState::Known;
            changed(userId);
        }
        return entry.state;
    }
    if (entry.state == KeyState::Held && sameKey(publicKey, entry.held, &entry.heldDer))
        return entry.state;
    if (entry.keyDer.isEmpty()) {
        // Nothing was ever wrapped with a remembered text that is no key:
        // the first key that reads is the first key.
        entry.key = publicKey;
        scheduleSave();
        return entry.state;
    }

    qCWarning(lcCrypto) << "contact keys: the server names another public key for" << userId
                        << (entry.verified ? "(verified: held aside)" : "(not verified)");
    entry.changedAt = QDateTime::currentDateTimeUtc();
    if (entry.verified) {
        entry.held = publicKey;
        entry.heldDer.clear();
        entry.state = KeyState::Held;
    } else {
        entry.key = publicKey;
        entry.keyDer.clear();
        entry.state = KeyState::Changed;
    }
    emit keyChanged(userId);
    changed(userId);
    return entry.state;
}

ContactKeys::Trust ContactKeys::trust(int userId, const QByteArray &publicKey)
{
    if (userId <= 0 || publicKey.isEmpty())
        return Trust::Refuse;
    check(userId, publicKey);
    const auto found = m_entries.constFind(userId);
    if (found == m_entries.constEnd() || !sameKey(publicKey, found->key, &found->keyDer))
        return Trust::Refuse;
    // An organisation's rule that only verified contacts get keys belongs here.
    switch (found->state) {
    case KeyState::Known:
        return Trust::Wrap;
    case KeyState::Changed:
    case KeyState::Unconfirmed:
        return Trust::NoticeFirst;
    case KeyState::Held:
    case KeyState::Unknown:
        break;
    }
    return Trust::Refuse;
}

ContactKeys::KeyState ContactKeys::state(int userId) const
{
    const auto found = m_entries.constFind(userId);
    return found == m_entries.constEnd() ? KeyState::Unknown : found->state;
}

bool ContactKeys::isVerified(int userId) const
{
    const auto found = m_entries.constFind(userId);
    return found != m_entries.constEnd() && found->verified;
}

bool ContactKeys::showsVerified(int userId) const
{
    const auto found = m_entries.constFind(userId);
    return found != m_entries.constEnd() && found->verified && found->state != KeyState::Held;
}

bool ContactKeys::needsAttention(int userId) const
{
    const KeyState current = state(userId);
    return current == KeyState::Changed || current == KeyState::Unconfirmed || current == KeyState::Held;
}

QDateTime ContactKeys::changedAt(int userId) const
{
    return m_entries.value(userId).changedAt;
}

QByteArray ContactKeys::rememberedKey(int userId) const
{
    return m_entries.value(userId).key;
}

QByteArray ContactKeys::currentKey(int userId) const
{
    const auto found = m_entries.constFind(userId);
    if (found == m_entries.constEnd())
        return QByteArray();
    return found->state == KeyState::Held ? found->held : found->key;
}

void ContactKeys::acknowledge(int userId)
{
    const auto found = m_entries.find(userId);
    if (found == m_entries.end()
        || (found->state != KeyState::Changed && found->state != KeyState::Unconfirmed))
        return;
    found->state = KeyState::Known;
    changed(userId);
}

void ContactKeys::acceptNewKey(int userId)
{
    const auto found = m_entries.find(userId);
    if (found == m_entries.end())
        return;
    if (found->state == KeyState::Held) {
        qCInfo(lcCrypto) << "contact keys: the new key of" << userId << "accepted; no longer verified";
        found->key = found->held;
        found->keyDer = found->heldDer;
        found->held.clear();
        found->heldDer.clear();
        found->verified = false;
    } else if (found->state != KeyState::Changed && found->state != KeyState::Unconfirmed) {
        return;
    }
    found->state = KeyState::Known;
    changed(userId);
}

bool ContactKeys::setVerified(int userId, bool verified, const QByteArray &shownKey)
{
    const auto found = m_entries.find(userId);
    if (found == m_entries.end())
        return false;
    const bool held = found->state == KeyState::Held;
    QByteArray &currentDer = held ? found->heldDer : found->keyDer;
    if (!sameKey(shownKey, held ? found->held : found->key, &currentDer))
        return false;
    if (held) {
        found->key = found->held;
        found->keyDer = found->heldDer;
        found->held.clear();
        found->heldDer.clear();
    }
    found->verified = verified;
    found->state = KeyState::Known;
    qCInfo(lcCrypto) << "contact keys:" << userId << (verified ? "verified" : "no longer verified");
    changed(userId);
    return true;
}

int ContactKeys::verifiedCount() const
{
    return static_cast<int>(std::count_if(m_entries.cbegin(), m_entries.cend(),
                                          [](const Entry &entry) { return entry.verified; }));
}

QVector<int> ContactKeys::contactsNeedingAttention() const
{
    QVector<int> ids;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (needsAttention(it.key()))
            ids.append(it.key());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void ContactKeys::changed(int userId)
{
    scheduleSave();
    emit contactChanged(userId);
}

void ContactKeys::scheduleSave()
{
    m_dirty = true;
    if (m_path.isEmpty() || m_saveQueued)
        return;
    m_saveQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_saveQueued = false;
        flush();
    });
}

bool ContactKeys::load(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcCrypto) << "contact keys: not a store:" << error.errorString();
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonObject contacts = root.value(kContactsKey).toObject();
    const bool recovering = root.value(kRecoveringKey).toBool();
    if (root.value(kFormatKey) != QJsonValue(kFormat) || !root.value(kContactsKey).isObject()
        || root.value(kDigestKey).toString().toLatin1() != digestOf(contacts, recovering)) {
        qCWarning(lcCrypto) << "contact keys: the store's format or digest does not match";
        return false;
    }
    QHash<int, Entry> entries;
    for (auto it = contacts.constBegin(); it != contacts.constEnd(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        const QJsonObject json = it.value().toObject();
        Entry entry;
        entry.key = json.value(kKeyKey).toString().toUtf8();
        entry.held = json.value(kHeldKey).toString().toUtf8();
        entry.verified = json.value(kVerifiedKey).toBool();
        if (json.contains(kChangedKey))
            entry.changedAt = QDateTime::fromString(json.value(kChangedKey).toString(), Qt::ISODate);
        if (!ok || id <= 0 || !it.value().isObject() || entry.key.isEmpty()
            || !stateOf(json.value(kStateKey).toString(), &entry.state)
            || (entry.state == KeyState::Held) != !entry.held.isEmpty()
            || (entry.state == KeyState::Held && !entry.verified)) {
            qCWarning(lcCrypto) << "contact keys: an entry of the store does not read:" << it.key();
            return false;
        }
        entries.insert(id, entry);
    }
    m_entries = entries;
    m_recovering = recovering;
    return true;
}

QByteArray ContactKeys::serialise() const
{
    QJsonObject contacts;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QJsonObject json {{kKeyKey, QString::fromUtf8(it->key)},
                          {kVerifiedKey, it->verified},
                          {kStateKey, stateName(it->state)}};
        if (!it->held.isEmpty())
            json.insert(kHeldKey, QString::fromUtf8(it->held));
        if (it->changedAt.isValid())
            json.insert(kChangedKey, it->changedAt.toString(Qt::ISODate));
        contacts.insert(QString::number(it.key()), json);
    }
    const QJsonObject root {{kFormatKey, kFormat},
                            {kContactsKey, contacts},
                            {kRecoveringKey, m_recovering},
                            {kDigestKey, QString::fromLatin1(digestOf(contacts, m_recovering))}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ContactKeys::save()
{
    if (m_path.isEmpty()) {
        m_dirty = false;
        return false;
    }
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcCrypto) << "contact keys: cannot make the folder" << info.absolutePath();
        return false;
    }
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Owner-only before anything is in it; a rewrite keeps the file's mode.
    QuorvelCommon::Functions::createOwnerOnly(m_path);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcCrypto) << "contact keys: cannot write" << m_path << file.errorString();
        return false;
    }
    file.write(serialise());
    if (!file.commit()) {
        qCWarning(lcCrypto) << "contact keys: cannot write" << m_path << file.errorString();
        return false;
    }
    QFile written(m_path);
    if ((written.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser)) != kOwnerOnly
        && !written.setPermissions(kOwnerOnly))
        qCWarning(lcCrypto) << "contact keys: cannot restrict" << m_path;
    m_dirty = false;
    return true;
}

#include "moc_ContactKeys.cpp"
