/*
 * Remembers one public key per contact, decides whether a named key may be wrapped for, and keeps
 * the entries in a file. check() and trust() compare a key with its entry; the user's decisions
 * arrive through acknowledge(), acceptNewKey() and setVerified(). A change marks the store dirty,
 * and a queued save takes a snapshot that the single writer thread encodes and writes. Opening
 * runs the other way: read, decode, then apply() installs the result on the object's own thread.
 * setKeyWrap() has to come before opening a sealed store, and close() writes what is pending
 * before it drops the entries.
 */
#include "ContactKeys.h"

#include "Functions.h"
#include "SafeFiles.h"
#include "WriteProblems.h"
#include "ZK_Crypt.h"
#include "crypto_logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file: three header lines, then one line per contact:
//   quorvel-contact-keys 1
//   recovering <0|1>
//   sha256 <hexadecimal SHA-256 of every line after this one>
//   <id>\t<state>\t<verified 0|1>\t<changed, ISO 8601 UTC, or ->\t<key>\t<held key or ->
// Keys are percent-encoded (a server's text may hold anything); a line per
// contact keeps the write of 10,000 keys a single pass.
const QByteArray kMagic = QByteArrayLiteral("quorvel-contact-keys 1");
// The sealed format: the same lines after a key line and under an HMAC.
//   quorvel-contact-keys 2
//   key <the sealing key, wrapped with the account's own public key, Base64>
//   recovering <0|1>
//   hmac <hexadecimal HMAC-SHA256, under the sealing key, of the key line,
//         the recovering line and every line after this one>
const QByteArray kSealedMagic = QByteArrayLiteral("quorvel-contact-keys 2");
const QByteArray kKeyLine = QByteArrayLiteral("key ");
const QByteArray kHmacLine = QByteArrayLiteral("hmac ");
// The texts seen before (ContactKeys::seenTexts), beside the store: a
// header line, the HMAC line, then the body.
//   quorvel-seen-texts 1
//   hmac <hexadecimal HMAC-SHA256, under the store's sealing key, of the
//         header line and the body>
const QByteArray kSeenMagic = QByteArrayLiteral("quorvel-seen-texts 1");
// In bytes. loadSealed() takes an unwrapped key of another size as a sign that the store was
// sealed for a different key pair.
constexpr int kStoreKeySize = 32;

// Hexadecimal, so the result holds no line end and fits on a header line: 32 bytes become 64
// characters.
QByteArray hmacOf(const QByteArray &key, const QByteArray &bytes)
{
    return QMessageAuthenticationCode::hash(bytes, key, QCryptographicHash::Sha256).toHex();
}

// Leaves the array empty, which everywhere in this class means that there is no sealing key.
void wipeStoreKey(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}
const QByteArray kRecoveringLine = QByteArrayLiteral("recovering ");
const QByteArray kDigestLine = QByteArrayLiteral("sha256 ");
// Stands for an absent time or held key, so that a contact's line keeps its six fields.
const QByteArray kNone = QByteArrayLiteral("-");

// These names are part of the file format: a changed name makes stateOf() reject the stores
// already written.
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
    // Unknown is what state() answers for a contact without an entry, so it has no name of its own
    // in the file.
    return QStringLiteral("known");
}

// Reads a name back by trying each state through stateName(), so the two directions cannot drift
// apart. For a name that matches none, `state` is left as it was and load() rejects the store.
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

} // namespace

ContactKeys::ContactKeys(QObject *parent)
    : QObject(parent)
    , m_writer(std::make_unique<QThreadPool>())
{
    // One thread makes the pool a queue: tasks run in the order they were started, which the order
    // of the file writes and of noteStore() depends on.
    m_writer->setMaxThreadCount(1);
    // Queued connections need the type registered to carry the argument of storeStateChanged.
    qRegisterMetaType<ContactKeys::StoreState>();
    // The process-wide service lives until the process ends: what is still
    // pending is written when the loop stops.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ContactKeys::flush);
}

// Tasks on the writer capture `this`, so none of them may still be running when the members go.
ContactKeys::~ContactKeys()
{
    flush();
    m_writer->waitForDone();
}

// Without `unwrap` a sealed store cannot be read and is treated as damaged, which also moves it
// aside. Without `wrap` no sealing key is made and a new store is written in the unsealed format.
void ContactKeys::setKeyWrap(KeyWrap wrap, KeyWrap unwrap)
{
    m_wrap = std::move(wrap);
    m_unwrap = std::move(unwrap);
}

// Does everything on the calling thread. close() first writes the pending changes of the store
// open until now, under its own path and key.
ContactKeys::StoreState ContactKeys::open(const QString &path, bool expected, bool protectedNoted)
{
    close();
    Decoded decoded = readAndDecode(path, protectedNoted, m_unwrap);
    return apply(path, expected, protectedNoted, decoded);
}

// Takes four steps: read on the writer, unwrap on this thread, decode on the writer, apply on this
// thread. Until the last one no path is set, so nothing is saved.
void ContactKeys::openInBackground(const QString &path, bool expected, bool protectedNoted,
                                   std::function<void(StoreState)> done)
{
    close();
    // close() raises the number as well, so an open is current only until the next open or close.
    // If this one gets 6 and close() makes it 7, the steps still carrying 6 stop at their next
    // check on this thread.
    const quint64 serial = ++m_openSerial;
    m_openingPath = path;
    // The file is read and checked on the writer, after every write queued
    // before (the file read is the one last written); only the sealing key
    // is unwrapped here, with the session's key pair, which stays on this
    // thread. The destructor waits for the writer: this object outlives the tasks.
    m_writer->start([this, serial, path, expected, protectedNoted, done = std::move(done)]() mutable {
        // Shared, so that the lambdas of the later steps pass on one buffer.
        auto bytes = std::make_shared<QByteArray>();
        const Read read = readRaw(path, bytes.get());
        QMetaObject::invokeMethod(
            this,
            [this, serial, path, expected, protectedNoted, read, bytes, done = std::move(done)]() mutable {
                if (serial != m_openSerial)
                    return; // closed, or opened again, meanwhile
                QByteArray storeKey;
                // Empty for an unsealed or unreadable file; no unwrapping is needed then, and
                // decode() settles what the file is worth.
                const QByteArray wrapped = read == Read::Read ? wrappedKeyOf(*bytes) : QByteArray();
                if (!wrapped.isEmpty() && m_unwrap)
                    storeKey = m_unwrap(wrapped);
                m_writer->start([this, serial, path, expected, protectedNoted, read, bytes, storeKey,
                                 done = std::move(done)]() mutable {
                    // decode() gets a function that hands out the key unwrapped in the step
                    // before, so the session's key pair is not used on the writer. If that
                    // unwrapping gave nothing, the empty key fails the size check in loadSealed()
                    // and the store counts as damaged.
                    auto decoded = std::make_shared<Decoded>(
                        decode(path, read, *bytes, protectedNoted,
                               [&storeKey](const QByteArray &) { return storeKey; }));
                    wipeStoreKey(storeKey);
                    bytes.reset();
                    QMetaObject::invokeMethod(
                        this,
                        [this, serial, path, expected, protectedNoted, decoded, done = std::move(done)] {
                            // An open that was overtaken ends here without calling `done`, so a
                            // caller must not count on being called back.
                            if (serial != m_openSerial) {
                                wipeStoreKey(decoded->storeKey);
                                return;
                            }
                            m_openingPath.clear();
                            const StoreState state = apply(path, expected, protectedNoted, *decoded);
                            if (done)
                                done(state);
                        },
                        Qt::QueuedConnection);
                });
            },
            Qt::QueuedConnection);
    });
}

ContactKeys::Read ContactKeys::readRaw(const QString &path, QByteArray *bytes)
{
    QuorvelCommon::SafeFiles::removeLeftoversOf(path);
    return readStore(path, bytes);
}

// The one-thread counterpart of the steps in openInBackground(); `unwrap` runs on the calling
// thread.
ContactKeys::Decoded ContactKeys::readAndDecode(const QString &path, bool protectedNoted,
                                                const KeyWrap &unwrap)
{
    QByteArray bytes;
    const Read read = readRaw(path, &bytes);
    return decode(path, read, bytes, protectedNoted, unwrap);
}

// Works from its arguments alone, because openInBackground() runs it on the writer while this
// thread may be changing the members. A file that was refused and one whose contents do not check
// out end the same way: moved aside, with no entries.
ContactKeys::Decoded ContactKeys::decode(const QString &path, Read read, const QByteArray &bytes,
                                         bool protectedNoted, const KeyWrap &unwrap)
{
    Decoded decoded;
    if (read == Read::Missing) {
        decoded.found = Found::Missing;
    } else if (read != Read::Read || !load(bytes, protectedNoted, unwrap, &decoded)) {
        // Starts again from an empty result, so that nothing from a rejected file reaches apply().
        decoded = Decoded();
        decoded.found = Found::Damaged;
        const QString aside = path + QStringLiteral(".damaged");
        // Only the latest damaged file is kept; the one set aside before it is removed.
        QFile::remove(aside);
        // The entry itself, whatever it is (a link is not followed).
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
            qCWarning(lcCrypto) << "contact keys: cannot keep the damaged store aside as" << aside;
    } else {
        decoded.found = Found::Loaded;
        // An unsealed store has no key to check the seen texts with, so none are read. If they
        // fail their own check, they come back empty and the store still counts as loaded.
        if (!decoded.storeKey.isEmpty())
            decoded.seen = readSeen(path, decoded.storeKey);
    }
    return decoded;
}

// The header line is under the HMAC together with the body. readSeen() rebuilds exactly these
// bytes, so the layout must change in both places at once.
QByteArray ContactKeys::sealSeen(const QByteArray &body, const QByteArray &storeKey)
{
    return kSeenMagic + '\n' + kHmacLine + hmacOf(storeKey, kSeenMagic + '\n' + body) + '\n' + body;
}

QByteArray ContactKeys::readSeen(const QString &storePath, const QByteArray &storeKey)
{
    const QString path = seenPath(storePath);
    QuorvelCommon::SafeFiles::removeLeftoversOf(path);
    QByteArray bytes;
    const Read read = readStore(path, &bytes);
    // No file is the ordinary case before the first save, hence no warning.
    if (read == Read::Missing)
        return QByteArray();
    const int magicEnd = bytes.indexOf('\n');
    // Stays -1 when either of the two line ends is absent, so the single test below covers a file
    // cut off in its header.
    const int hmacEnd = magicEnd < 0 ? -1 : bytes.indexOf('\n', magicEnd + 1);
    if (read != Read::Read || bytes.size() > kMaxSeenBytes || hmacEnd < 0
        || bytes.left(magicEnd) != kSeenMagic) {
        qCWarning(lcCrypto) << "contact keys: the texts seen before do not read; none are taken";
        return QByteArray();
    }
    const QByteArray hmacLine = bytes.mid(magicEnd + 1, hmacEnd - magicEnd - 1);
    const QByteArray body = bytes.mid(hmacEnd + 1);
    const QByteArray expected = hmacOf(storeKey, kSeenMagic + '\n' + body);
    // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
    // both sides. A whole line is 69 characters: 5 for "hmac " and 64 for the digits. The
    // comparison takes the same time wherever the bytes differ.
    if (!hmacLine.startsWith(kHmacLine) || expected.size() != hmacLine.size() - kHmacLine.size()
        || CRYPTO_memcmp(expected.constData(), hmacLine.constData() + kHmacLine.size(),
                         size_t(expected.size()))
            != 0) {
        qCWarning(lcCrypto)
            << "contact keys: the seal of the texts seen before does not match; none are taken";
        return QByteArray();
    }
    return body;
}

// Takes the texts as one opaque block, which replaces the previous block whole. Without an open
// store the call does nothing.
void ContactKeys::setSeenTexts(const QByteArray &bytes)
{
    // The seal adds 91 bytes: 21 for the header line and 70 for the HMAC line, line ends included.
    // The margin of 256 therefore keeps the sealed file within the kMaxSeenBytes that readSeen()
    // accepts.
    if (m_path.isEmpty() || bytes.size() > kMaxSeenBytes - 256 || bytes == m_seen)
        return;
    m_seen = bytes;
    m_seenDirty = true;
    // A timer is already running and will pick up the newest block. Calls at 0, 300 and 900 ms
    // give one write, about 1000 ms after the first, with the third block.
    if (m_seenQueued)
        return;
    m_seenQueued = true;
    // Many texts of a page are written once.
    QTimer::singleShot(1000, this, [this] {
        m_seenQueued = false;
        // flush() may have written the texts before the timer fired; the mark is then clear and
        // there is nothing left to do.
        if (m_seenDirty)
            saveSeen();
    });
}

void ContactKeys::saveSeen()
{
    m_seenDirty = false;
    // Kept only under the seal of a store (its key is made with the store's first write).
    if (m_path.isEmpty() || m_storeKey.isEmpty())
        return;
    // Sealed here: the store's key stays on this thread.
    const QString path = seenPath(m_path);
    const QByteArray sealed = sealSeen(m_seen, m_storeKey);
    m_writer->start([path, sealed] {
        QString error;
        if (!QuorvelCommon::SafeFiles::writeWhole(path, sealed, kOwnerOnly, &error))
            qCWarning(lcCrypto) << "contact keys: cannot write" << path << error;
    });
}

// Cuts the wrapped key out of the second line without checking the seal, so that it can be
// unwrapped on the thread that has the key pair. loadSealed() cuts out the same text again and
// checks everything.
QByteArray ContactKeys::wrappedKeyOf(const QByteArray &bytes)
{
    if (!bytes.startsWith(kSealedMagic + '\n'))
        return QByteArray();
    const int at = kSealedMagic.size() + 1;
    const int keyEnd = bytes.indexOf('\n', at);
    const QByteArray keyLine = keyEnd < 0 ? QByteArray() : bytes.mid(at, keyEnd - at);
    return keyLine.startsWith(kKeyLine) ? keyLine.mid(kKeyLine.size()) : QByteArray();
}

// Installs what decode() found and runs on the object's thread. Setting the path is what turns
// saving on: save(), saveInBackground() and saveSeen() do nothing while it is empty.
ContactKeys::StoreState ContactKeys::apply(const QString &path, bool expected, bool protectedNoted,
                                           Decoded &decoded)
{
    m_path = path;
    m_protectedNoted = protectedNoted;
    switch (decoded.found) {
    case Found::Missing:
        // `expected` is the caller's knowledge that a store existed. Its absence is then a loss
        // that starts the recovery below, whereas a first start takes new keys as known.
        m_storeState = expected ? StoreState::Missing : StoreState::Fresh;
        break;
    case Found::Damaged:
        m_entries.clear();
        m_storeState = StoreState::Damaged;
        break;
    case Found::Loaded:
        // The entries of the file replace whatever check() gathered while no store was open.
        m_entries = std::move(decoded.entries);
        m_recovering = decoded.recovering;
        wipeStoreKey(m_storeKey);
        // Moved out of `decoded`, which leaves its key empty. The wrapped form is taken along with
        // it, as encode() needs both to write a sealed file.
        m_storeKey = std::exchange(decoded.storeKey, QByteArray());
        m_wrappedKey = decoded.wrappedKey;
        m_seen = std::exchange(decoded.seen, QByteArray());
        m_storeState = StoreState::Loaded;
        break;
    }
    if (m_storeState == StoreState::Missing || m_storeState == StoreState::Damaged) {
        // From here check() enters new contacts as Unconfirmed rather than Known, until
        // contactListChecked(). The mark is saved with the entries, so a restart in between does
        // not end the recovery.
        m_recovering = true;
        m_lossWarningDue = true;
        qCWarning(lcCrypto) << "contact keys:" << m_storeState << path
                            << "- keys seen from now on are remembered as not confirmed";
    }
    qCInfo(lcCrypto) << "contact keys:" << m_storeState << m_entries.size() << "contacts";
    // Written at once, even without contacts: noteStore() notes only a store it can read from the
    // disk.
    if (m_storeState != StoreState::Loaded)
        saveInBackground();
    emit storeStateChanged(m_storeState);
    return m_storeState;
}

// Records in the settings file `noteFile`, under `key`, that a store exists and whether it is
// sealed. Does nothing without an open store.
void ContactKeys::noteStore(const QString &noteFile, const QString &key)
{
    if (m_path.isEmpty() || noteFile.isEmpty())
        return;
    // After the writes queued before it: the note never comes before the file.
    // "sealed" once the store is: an unsealed store is then refused.
    // A store of the earlier format is written sealed first.
    const bool unsealed = m_storeKey.isEmpty();
    ensureStoreKey();
    // `unsealed` was taken before ensureStoreKey(), so this holds only when the key was made just
    // now. The sealed file is then queued ahead of the task below, which looks for its header.
    if (unsealed && !m_storeKey.isEmpty() && m_storeState == StoreState::Loaded)
        saveInBackground();
    const QString mark = m_storeKey.isEmpty() ? QStringLiteral("true") : QStringLiteral("sealed");
    m_writer->start([this, store = m_path, noteFile, key, mark] {
        QByteArray head;
        // The file itself decides: after a failed write the store is missing or still has the old
        // header, and a "sealed" note would make load() refuse that older file at the next start.
        if (readStore(store, &head) != Read::Read
            || (mark == QLatin1String("sealed") && !head.startsWith(kSealedMagic + '\n')))
            return;
        QuorvelCommon::Functions::createOwnerOnly(noteFile);
        QuorvelCommon::SafeFiles::restoreUncheckedWrite(noteFile);
        if (QuorvelCommon::SafeFiles::roomToWrite(noteFile)) {
            QSettings note(noteFile, QSettings::IniFormat);
            // Already noted, so the settings file is not written again.
            if (note.value(key).toString() == mark)
                return;
            note.setValue(key, mark);
            if (QuorvelCommon::SafeFiles::syncWhole(note)) {
                WriteProblems::instance()->succeeded(noteFile);
                return;
            }
        }
        qCWarning(lcCrypto) << "contact keys: cannot note the store in" << noteFile;
        // A retry goes through the whole method again, so it works out the mark from the state at
        // that time.
        WriteProblems::instance()->failed(noteFile, this,
                                          [this, noteFile, key] { noteStore(noteFile, key); });
    });
}

// Returns the object to keeping keys in memory only. Also called at the start of each open, when
// there may be nothing to close.
void ContactKeys::close()
{
    // An open under way is dropped when it ends.
    ++m_openSerial;
    m_openingPath.clear();
    // Has to come before the path and the sealing key are cleared, since both writes need them.
    flush();
    m_entries.clear();
    m_events.clear();
    m_path.clear();
    wipeStoreKey(m_storeKey);
    m_wrappedKey.clear();
    m_protectedNoted = false;
    m_recovering = false;
    m_lossWarningDue = false;
    m_dirty = false;
    m_seen.clear();
    m_seenDirty = false;
    // Only a store that was open is reported as closed, so listeners hear nothing when an open
    // starts from the memory state.
    if (m_storeState != StoreState::Memory) {
        m_storeState = StoreState::Memory;
        emit storeStateChanged(m_storeState);
    }
}

// Blocks until the pending changes and every queued task are done.
void ContactKeys::flush()
{
    // The store goes before the texts: save() may make the sealing key, and without that key
    // saveSeen() writes nothing.
    if (m_dirty)
        save();
    if (m_seenDirty)
        saveSeen();
    m_writer->waitForDone();
}

// Ends the recovery: contacts first seen from now on are Known. Entries already marked Unconfirmed
// stay so until the user deals with them.
void ContactKeys::contactListChecked()
{
    if (!m_recovering)
        return;
    m_recovering = false;
    scheduleSave();
}

// Compares from cheap to costly: shared buffer, equal text, then the decoded DER form. `otherDer`
// caches the DER of `otherText` and is filled on first need, so whoever replaces a text must clear
// or replace its cache too, or the new text would be judged by the old key.
bool ContactKeys::sameKey(const QByteArray &text, const QByteArray &otherText, QByteArray *otherDer)
{
    // One buffer is one text; otherwise the texts are compared byte by byte.
    if (text.isSharedWith(otherText) || text == otherText)
        return true;
    // Two empty texts have already passed as equal above; a single empty one matches nothing.
    if (text.isEmpty() || otherText.isEmpty())
        return false;
    // The same key in another layout is the same key.
    if (otherDer->isEmpty())
        *otherDer = ZK_Crypt::publicKeyDer(otherText);
    const QByteArray der = ZK_Crypt::publicKeyDer(text);
    // Two unreadable texts both give an empty DER, which must not make them the same key.
    return !der.isEmpty() && der == *otherDer;
}

// Takes note of the key the server names for a contact and returns the resulting state. For a
// verified contact with key A, naming B keeps A and holds B aside (Held), naming C then replaces
// B, and naming A again returns to Known. For an unverified contact B takes the place of A at
// once, and the state is Changed.
ContactKeys::KeyState ContactKeys::check(int userId, const QByteArray &publicKey)
{
    // Such a call changes nothing and reports the state as it stands.
    if (userId <= 0 || publicKey.isEmpty())
        return state(userId);
    const auto found = m_entries.find(userId);
    if (found == m_entries.end()) {
        Entry entry;
        entry.key = publicKey;
        entry.state = m_recovering ? KeyState::Unconfirmed : KeyState::Known;
        m_entries.insert(userId, entry);
        scheduleSave();
        // An ordinary first key is remembered silently; only one met during a recovery gives an
        // event and a signal.
        if (entry.state != KeyState::Known) {
            noteEvent(userId, EventKind::Unconfirmed, publicKey);
            emit contactChanged(userId);
        }
        return entry.state;
    }
    Entry &entry = *found;
    if (!publicKey.isSharedWith(entry.key) && publicKey == entry.key) {
        // The same text in a buffer of its own: the remembered one takes the
        // caller's, which the contact's record holds, so both are kept once
        // and the next reload compares the buffers only.
        entry.key = publicKey;
    }
    // Also fills entry.keyDer when the texts differ, which the test for an unreadable remembered
    // key further down relies on.
    if (sameKey(publicKey, entry.key, &entry.keyDer)) {
        if (entry.state == KeyState::Held) {
            // The server names the verified key again: nothing is held aside any more.
            qCInfo(lcCrypto) << "contact keys: the verified key of" << userId << "is named again";
            entry.held.clear();
            entry.heldDer.clear();
            entry.state = KeyState::Known;
            noteEvent(userId, EventKind::NamedAgain, entry.key);
            changed(userId);
        }
        return entry.state;
    }
    // The held key named once more is no news, so it gives no second event and keeps the time of
    // the change.
    if (entry.state == KeyState::Held && sameKey(publicKey, entry.held, &entry.heldDer))
        return entry.state;
    // sameKey() has just tried to decode the remembered text, so a DER that is still empty means
    // that it does not read as a key.
    if (entry.keyDer.isEmpty()) {
        // Nothing was ever wrapped with a remembered text that is no key:
        // the first key that reads is the first key.
        entry.key = publicKey;
        scheduleSave();
        return entry.state;
    }
    if (ZK_Crypt::publicKeyDer(publicKey).isEmpty()) {
        // A text that is no key never takes the place of a key: nothing can
        // be wrapped for it, and the next key would pass as a first one.
        qCWarning(lcCrypto) << "contact keys: the server names no readable key for" << userId << "; ignored";
        return entry.state;
    }

    qCWarning(lcCrypto) << "contact keys: the server names another public key for" << userId
                        << (entry.verified ? "(verified: held aside)" : "(not verified)");
    entry.changedAt = QDateTime::currentDateTimeUtc();
    // The user's comparison counts for the old key only, so a verified key is never replaced here.
    // That takes acceptNewKey() or setVerified().
    if (entry.verified) {
        entry.held = publicKey;
        entry.heldDer.clear();
        entry.state = KeyState::Held;
    } else {
        entry.key = publicKey;
        // The cached DER belongs to the key just replaced; sameKey() decodes the new one when it
        // needs it.
        entry.keyDer.clear();
        entry.state = KeyState::Changed;
    }
    // Copied before the signals, because a connected slot may call back into this object and
    // change the entry. The reference is not used after this point.
    const KeyState now = entry.state;
    emit keyChanged(userId);
    noteEvent(userId, now == KeyState::Held ? EventKind::Held : EventKind::Changed, publicKey);
    changed(userId);
    return now;
}

// Decides whether something may be wrapped with `publicKey` for this contact. The key goes through
// check() first, so asking about a new key also records it, with the events and signals that
// brings.
ContactKeys::Trust ContactKeys::trust(int userId, const QByteArray &publicKey)
{
    if (userId <= 0 || publicKey.isEmpty())
        return Trust::Refuse;
    check(userId, publicKey);
    const auto found = m_entries.constFind(userId);
    // Only the remembered key can be trusted. For a verified A with B held aside, asking about B
    // ends here; asking about A lets check() drop B and goes on as Known.
    if (found == m_entries.constEnd() || !sameKey(publicKey, found->key, &found->keyDer))
        return Trust::Refuse;
    switch (found->state) {
    case KeyState::Known:
        // The organisation may want keys only for codes compared.
        return m_requireVerified && !found->verified ? Trust::Refuse : Trust::Wrap;
    // Both states leave the decision to the user: the caller has to give notice before it wraps.
    // acknowledge() or acceptNewKey() brings the contact back to Known.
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

// True only while verification is required. A contact whose new key is held aside counts as not
// verified here.
bool ContactKeys::needsVerification(int userId) const
{
    return m_requireVerified && !showsVerified(userId);
}

// The bare mark, which stays set while another key is held aside: the remembered key is still the
// one that was compared.
bool ContactKeys::isVerified(int userId) const
{
    const auto found = m_entries.constFind(userId);
    return found != m_entries.constEnd() && found->verified;
}

// Stricter than isVerified(): while a key is held, the one the server names is not the one the
// user compared.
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
    // An absent contact yields a default entry and so an invalid time.
    return m_entries.value(userId).changedAt;
}

// The key that trust() compares with. In the Held state this is the verified key and not the one
// the server names; currentKey() gives the latter.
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

// The user has seen the notice and goes on with the key already remembered. Held is left out on
// purpose: there another key would have to move in, which acceptNewKey() does after comparing it.
void ContactKeys::acknowledge(int userId)
{
    const auto found = m_entries.find(userId);
    if (found == m_entries.end()
        || (found->state != KeyState::Changed && found->state != KeyState::Unconfirmed))
        return;
    found->state = KeyState::Known;
    changed(userId);
}

// `shownKey` is the key the user was looking at. It has to match the current one, so a key that
// changed while the dialog was open is not accepted unseen; the result is then false and nothing
// changes.
bool ContactKeys::acceptNewKey(int userId, const QByteArray &shownKey)
{
    const auto found = m_entries.find(userId);
    if (found == m_entries.end() || shownKey.isEmpty())
        return false;
    if (found->state == KeyState::Held) {
        if (!sameKey(shownKey, found->held, &found->heldDer)) {
            qCWarning(lcCrypto) << "contact keys: the key of" << userId
                                << "accepted is no longer the one held";
            return false;
        }
        qCInfo(lcCrypto) << "contact keys: the new key of" << userId << "accepted; no longer verified";
        // The text and its cached DER move together, as sameKey() needs them to belong to each
        // other.
        found->key = found->held;
        found->keyDer = found->heldDer;
        found->held.clear();
        found->heldDer.clear();
        // The mark was given to the key that has just been replaced.
        found->verified = false;
    } else if (!sameKey(shownKey, found->key, &found->keyDer)) {
        qCWarning(lcCrypto) << "contact keys: the key of" << userId
                            << "accepted is no longer the current one";
        return false;
    } else if (found->state != KeyState::Changed && found->state != KeyState::Unconfirmed) {
        // Already Known with this very key: a success with nothing to save or to signal.
        return true;
    }
    found->state = KeyState::Known;
    changed(userId);
    return true;
}

// Sets or takes back the verified mark for the key the user compared. Like acceptNewKey(), it
// refuses when `shownKey` is no longer the current key.
bool ContactKeys::setVerified(int userId, bool verified, const QByteArray &shownKey)
{
    const auto found = m_entries.find(userId);
    if (found == m_entries.end())
        return false;
    const bool held = found->state == KeyState::Held;
    // Has to be the cache of the same text that is compared next, hence the same choice by `held`.
    QByteArray &currentDer = held ? found->heldDer : found->keyDer;
    if (!sameKey(shownKey, held ? found->held : found->key, &currentDer))
        return false;
    // The compared key is the held one, so it becomes the remembered key. This also happens when
    // `verified` is false: the entry then ends as Known with the new key and without the mark.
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

// Adds a row to the contact's history, which lives in memory only and is emptied by close().
void ContactKeys::noteEvent(int userId, EventKind kind, const QByteArray &key)
{
    // A server that names keys back and forth gets rows for the latest ones only.
    constexpr int kKept = 50;
    QVector<KeyEvent> &events = m_events[userId];
    // Makes room for the row appended below: with 50 rows one is removed from the front, which
    // leaves 49 and then 50 again.
    if (events.size() >= kKept)
        events.remove(0, events.size() - kKept + 1);
    KeyEvent event;
    // One count for all contacts, so the numbers order events across them. close() does not set it
    // back.
    event.serial = ++m_lastSerial;
    event.userId = userId;
    event.kind = kind;
    event.at = QDateTime::currentDateTimeUtc();
    event.key = key;
    events.append(event);
    emit keyEvent(event);
}

// The rows are not stored, but the states are. After a restart a contact may therefore need
// attention without having a row, and one is made up from its entry so that the user still finds
// it.
QVector<ContactKeys::KeyEvent> ContactKeys::eventsOf(int userId) const
{
    const QVector<KeyEvent> events = m_events.value(userId);
    if (!events.isEmpty() || !needsAttention(userId))
        return events;
    KeyEvent noted;
    noted.userId = userId;
    switch (state(userId)) {
    case KeyState::Held:
        noted.kind = EventKind::Held;
        break;
    case KeyState::Unconfirmed:
        noted.kind = EventKind::Unconfirmed;
        break;
    default:
        break;
    }
    // Invalid for a contact that check() entered as Unconfirmed, since a time is set only when a
    // key changes.
    noted.at = changedAt(userId);
    noted.key = currentKey(userId);
    return {noted};
}

QVector<int> ContactKeys::contactsWithEvents() const
{
    const QVector<int> needing = contactsNeedingAttention();
    // A set, because a contact that needs attention usually has events too and must be listed
    // once. The order a set gives is arbitrary, hence the sort at the end.
    QSet<int> ids(needing.cbegin(), needing.cend());
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it) {
        if (!it.value().isEmpty())
            ids.insert(it.key());
    }
    QVector<int> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Counts the mark as isVerified() reads it, so contacts with a key held aside are included.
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

// Gathers the changes of one pass through the event loop: a contact list that brings a thousand
// new keys calls this a thousand times and causes one write.
void ContactKeys::scheduleSave()
{
    m_dirty = true;
    // Without a path the mark is still set, but no timer is started.
    if (m_path.isEmpty() || m_saveQueued)
        return;
    m_saveQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_saveQueued = false;
        // A flush() or another save may have come before the timer, and then nothing is left to
        // write.
        if (m_dirty)
            saveInBackground();
    });
}

ContactKeys::Read ContactKeys::readStore(const QString &path, QByteArray *bytes)
{
    // Only a regular file of ours: a link is not followed, a FIFO or a
    // device does not hold the sign-in, and the size is bounded.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a path that does not exist counts as missing. Every other failure, such as a link
        // or denied access, is Refused, so decode() treats it as a damaged store and not as a
        // first start.
        if (errno == ENOENT || errno == ENOTDIR)
            return Read::Missing;
        qCWarning(lcCrypto) << "contact keys: the store does not open:" << strerror(errno);
        return Read::Refused;
    }
    struct stat info
    {
    };
    Read result = Read::Read;
    // Asked of the open descriptor and not of the path, so the answer is about the very file that
    // is read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qCWarning(lcCrypto) << "contact keys: the store is no regular file";
        result = Read::Refused;
    } else if (info.st_size > kMaxStoreBytes) {
        qCWarning(lcCrypto) << "contact keys: the store is larger than a store can be:" << info.st_size;
        result = Read::Refused;
    } else {
        bytes->resize(int(info.st_size));
        qint64 done = 0;
        // One read may return less than was asked for, so it goes on until the size found above is
        // reached.
        while (done < info.st_size) {
            const ssize_t got = ::read(fd, bytes->data() + done, size_t(info.st_size - done));
            if (got <= 0)
                break;
            done += got;
        }
        // The file ended early or a read failed; part of a store is not handed on as a whole one.
        if (done != info.st_size)
            result = Read::Refused;
    }
    ::close(fd);
    return result;
}

// Reads both formats and fills `decoded` only after the last check, so a failure leaves it
// untouched. One bad line rejects the whole store rather than dropping a single contact, who would
// otherwise pass as new.
bool ContactKeys::load(const QByteArray &bytes, bool protectedNoted, const KeyWrap &unwrap, Decoded *decoded)
{
    const auto damaged = [](const char *why) {
        qCWarning(lcCrypto) << "contact keys: the store does not read:" << why;
        return false;
    };
    if (bytes.startsWith(kSealedMagic + '\n'))
        return loadSealed(bytes, unwrap, decoded);
    // The earlier format: only where the account's store was never sealed.
    if (protectedNoted)
        return damaged("an unsealed store where a sealed one was written");
    // A store without contacts still gives four parts: three header lines and the empty text after
    // the last line end.
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 4 || lines.takeFirst() != kMagic)
        return damaged("not a store of this format");
    const QByteArray recovering = lines.takeFirst();
    const QByteArray digest = lines.takeFirst();
    if (!recovering.startsWith(kRecoveringLine) || !digest.startsWith(kDigestLine))
        return damaged("no header");
    // Walks past three line ends to where the body begins. The count of parts checked above
    // guarantees that they exist. The digest is taken over these raw bytes and not over the split
    // lines.
    int bodyStart = 0;
    for (int line = 0; line < 3 && bodyStart >= 0; ++line)
        bodyStart = bytes.indexOf('\n', bodyStart) + 1;
    if (QCryptographicHash::hash(bytes.mid(bodyStart), QCryptographicHash::Sha256).toHex()
        != digest.mid(kDigestLine.size()))
        return damaged("its digest does not match");
    const QByteArray recoveringValue = recovering.mid(kRecoveringLine.size());
    if (recoveringValue != "0" && recoveringValue != "1")
        return damaged("no recovery mark");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // after the last line's end
    QHash<int, Entry> entries;
    entries.reserve(lines.size());
    for (const QByteArray &line : qAsConst(lines)) {
        const QList<QByteArray> fields = line.split('\t');
        // Percent-encoded keys contain neither tabs nor line ends, so the splitting cannot cut
        // through a key.
        if (fields.size() != 6)
            return damaged("a line without its six fields");
        bool ok = false;
        const int id = fields.at(0).toInt(&ok);
        Entry entry;
        entry.verified = fields.at(2) == "1";
        if (fields.at(3) != kNone)
            entry.changedAt = QDateTime::fromString(QString::fromLatin1(fields.at(3)), Qt::ISODate);
        entry.key = QByteArray::fromPercentEncoding(fields.at(4));
        if (fields.at(5) != kNone)
            entry.held = QByteArray::fromPercentEncoding(fields.at(5));
        // The states that check() can produce are also the rule for the file: an id is positive
        // and occurs once, a key is present, a held key goes with the Held state and no other, and
        // Held requires the verified mark. A line with "held" and "0", for instance, is rejected.
        if (!ok || id <= 0 || entries.contains(id) || entry.key.isEmpty()
            || (fields.at(2) != "0" && fields.at(2) != "1")
            || (fields.at(3) != kNone && !entry.changedAt.isValid())
            || !stateOf(QString::fromLatin1(fields.at(1)), &entry.state)
            || (entry.state == KeyState::Held) != !entry.held.isEmpty()
            || (entry.state == KeyState::Held && !entry.verified))
            return damaged("a contact's line");
        entries.insert(id, entry);
    }
    decoded->entries = std::move(entries);
    decoded->recovering = recoveringValue == "1";
    return true;
}

// Checks the seal before it looks at the contacts. On success it also hands over the sealing key,
// in both forms, so that later writes stay under the same one.
bool ContactKeys::loadSealed(const QByteArray &bytes, const KeyWrap &unwrap, Decoded *decoded)
{
    const auto damaged = [](const char *why) {
        qCWarning(lcCrypto) << "contact keys: the sealed store does not read:" << why;
        return false;
    };
    if (!unwrap)
        return damaged("no key pair to open it with");
    int at = kSealedMagic.size() + 1;
    // Each position depends on the one before, so a header cut short anywhere leaves hmacEnd at
    // -1.
    const int keyEnd = bytes.indexOf('\n', at);
    const int recoveringEnd = keyEnd < 0 ? -1 : bytes.indexOf('\n', keyEnd + 1);
    const int hmacEnd = recoveringEnd < 0 ? -1 : bytes.indexOf('\n', recoveringEnd + 1);
    if (hmacEnd < 0)
        return damaged("no header");
    const QByteArray keyLine = bytes.mid(at, keyEnd - at);
    const QByteArray recoveringLine = bytes.mid(keyEnd + 1, recoveringEnd - keyEnd - 1);
    const QByteArray hmacLine = bytes.mid(recoveringEnd + 1, hmacEnd - recoveringEnd - 1);
    if (!keyLine.startsWith(kKeyLine) || !hmacLine.startsWith(kHmacLine))
        return damaged("no header");
    const QByteArray wrapped = keyLine.mid(kKeyLine.size());
    QByteArray key = unwrap(wrapped);
    if (key.size() != kStoreKeySize) {
        wipeStoreKey(key);
        return damaged("its key is not this account's");
    }
    const QByteArray body = bytes.mid(hmacEnd + 1);
    // Has to join the lines exactly as encode() does, line ends included, or no stored seal would
    // match.
    const QByteArray expected = hmacOf(key, keyLine + '\n' + recoveringLine + '\n' + body);
    if (expected.size() != hmacLine.size() - kHmacLine.size()
        || CRYPTO_memcmp(expected.constData(), hmacLine.constData() + kHmacLine.size(),
                         size_t(expected.size()))
            != 0) {
        wipeStoreKey(key);
        return damaged("its seal does not match");
    }
    // The lines, checked as in the earlier format.
    const QByteArray unsealed = kMagic + '\n' + recoveringLine + '\n' + kDigestLine
        + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
    // The rebuilt text starts with the header of the unsealed format, so load() does not come back
    // here. False is passed because the seal has just been checked; true would refuse these lines.
    if (!load(unsealed, false, unwrap, decoded)) {
        wipeStoreKey(key);
        return false;
    }
    decoded->storeKey = key;
    // Kept as read, so encode() can repeat the key line without wrapping the key again.
    decoded->wrappedKey = wrapped;
    return true;
}

// Copies all that encode() needs, so the writer works without touching members that this thread
// goes on changing. The Qt texts are shared until one side modifies them.
ContactKeys::Snapshot ContactKeys::snapshot() const
{
    Snapshot taken;
    taken.path = m_path;
    taken.recovering = m_recovering;
    taken.storeKey = m_storeKey;
    taken.wrappedKey = m_wrappedKey;
    taken.contacts.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        taken.contacts.append({it.key(), it->key, it->held, it->verified, it->state, it->changedAt});
    return taken;
}

QByteArray ContactKeys::encode(const Snapshot &snapshot)
{
    // Sorting pointers avoids moving the contacts, and `snapshot` outlives them. The fixed order
    // by id makes equal contents give equal bytes.
    QVector<const Snapshot::Contact *> contacts;
    contacts.reserve(snapshot.contacts.size());
    for (const Snapshot::Contact &contact : snapshot.contacts)
        contacts.append(&contact);
    std::sort(contacts.begin(), contacts.end(),
              [](const Snapshot::Contact *a, const Snapshot::Contact *b) { return a->id < b->id; });
    QByteArray body;
    // Only an estimate of the bytes per contact, to save reallocations; longer lines still fit, as
    // the array grows.
    body.reserve(snapshot.contacts.size() * 900);
    for (const Snapshot::Contact *contact : qAsConst(contacts)) {
        body += QByteArray::number(contact->id);
        body += '\t';
        body += stateName(contact->state).toLatin1();
        body += contact->verified ? "\t1\t" : "\t0\t";
        body += contact->changedAt.isValid() ? contact->changedAt.toUTC().toString(Qt::ISODate).toLatin1()
                                             : kNone;
        body += '\t';
        body += contact->key.toPercentEncoding();
        body += '\t';
        body += contact->held.isEmpty() ? kNone : contact->held.toPercentEncoding();
        body += '\n';
    }
    const QByteArray recoveringLine = kRecoveringLine + (snapshot.recovering ? "1" : "0");
    // The presence of a sealing key alone selects the format. The wrapped key is written beside
    // the seal, so the account's key pair is enough to open the file again.
    if (!snapshot.storeKey.isEmpty()) {
        const QByteArray keyLine = kKeyLine + snapshot.wrappedKey;
        return kSealedMagic + '\n' + keyLine + '\n' + recoveringLine + '\n' + kHmacLine
            + hmacOf(snapshot.storeKey, keyLine + '\n' + recoveringLine + '\n' + body) + '\n' + body;
    }
    return kMagic + '\n' + recoveringLine + '\n' + kDigestLine
        + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
}

// Uses nothing but the snapshot, since it runs on the writer for background saves and on this
// thread for save().
bool ContactKeys::write(const Snapshot &snapshot)
{
    const QString &path = snapshot.path;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcCrypto) << "contact keys: cannot make the folder" << info.absolutePath();
        return false;
    }
    // On a folder the execute right is what allows entering it, so the owner needs it besides
    // reading and writing.
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Owner-only, and only ever whole: the file the next start reads is
    // either the one before or this one.
    QString error;
    if (!QuorvelCommon::SafeFiles::writeWhole(path, encode(snapshot), kOwnerOnly, &error)) {
        qCWarning(lcCrypto) << "contact keys: cannot write" << path << error;
        return false;
    }
    return true;
}

// The blocking form, used by flush() when there may be no event loop left to come back to.
void ContactKeys::save()
{
    m_dirty = false;
    if (m_path.isEmpty())
        return;
    // A write under way goes first: files land in the order of their changes.
    m_writer->waitForDone();
    ensureStoreKey();
    const Snapshot taken = snapshot();
    reportWrite(taken.path, write(taken));
}

// Makes the sealing key once per store. An existing key is never replaced here, because the file
// of seen texts is sealed under it as well.
void ContactKeys::ensureStoreKey()
{
    if (!m_storeKey.isEmpty() || !m_wrap)
        return;
    QByteArray key(kStoreKeySize, '\0');
    // RAND_bytes returns 1 on success. On any other result the store goes on without a key, and
    // the next save tries again.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kStoreKeySize) != 1) {
        wipeStoreKey(key);
        return;
    }
    const QByteArray wrapped = m_wrap(key);
    if (wrapped.isEmpty()) {
        qCWarning(lcCrypto) << "contact keys: no key pair to seal the store with";
        wipeStoreKey(key);
        return;
    }
    // Both members are set only after both steps succeeded, so a sealing key never stands without
    // its wrapped form.
    m_storeKey = key;
    m_wrappedKey = wrapped;
}

// Reports the outcome of a write under its path. After a failure it leaves a retry that writes the
// entries as they are then, not the snapshot that failed.
void ContactKeys::reportWrite(const QString &path, bool written)
{
    // The object outlives its writer's tasks (the destructor waits for them).
    if (written) {
        WriteProblems::instance()->succeeded(path);
        return;
    }
    WriteProblems::instance()->failed(path, this, [this, path] {
        // Another store may have been opened by the time of the retry. The entries in memory then
        // no longer belong to `path`, so the problem is withdrawn instead of writing them there.
        if (m_path == path) {
            m_dirty = true;
            saveInBackground();
        } else {
            WriteProblems::instance()->succeeded(path);
        }
    });
}

void ContactKeys::saveInBackground()
{
    // Cleared before the snapshot is taken: a change made while the writer is busy sets it again
    // and gets a write of its own.
    m_dirty = false;
    if (m_path.isEmpty())
        return;
    // The copy is cheap (shared texts); encoding and writing 10,000 keys is
    // not, and runs on the writer, one write after the other.
    ensureStoreKey();
    Snapshot taken = snapshot();
    // The snapshot moves into the task, which depends neither on the current path nor on the
    // current entries. A store closed meanwhile is still written to its own file.
    m_writer->start([this, taken = std::move(taken)] { reportWrite(taken.path, write(taken)); });
}

#include "moc_ContactKeys.cpp"
