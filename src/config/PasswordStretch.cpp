/*
 * Replaces a password by its Argon2id form when the organisation's policy asks for it. modeOf and
 * costOf read the policy, saltOf builds the salt, and stretched makes one Argon2id call and
 * returns its bytes as hex text. inBackground runs stretched for a list of inputs on a pool of one
 * thread and posts the results to the application's thread. The pool and the library are set up on
 * first use and kept until the process ends.
 */
#include "PasswordStretch.h"

#include "OrganisationPolicy.h"
#include "settings_logging.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <argon2.h>
#include <openssl/crypto.h>

const QString PasswordStretch::kModeKey = QStringLiteral("password/stretch");
const QString PasswordStretch::kMemoryKey = QStringLiteral("password/stretchMemoryKiB");
const QString PasswordStretch::kIterationsKey = QStringLiteral("password/stretchIterations");
const QString PasswordStretch::kLanesKey = QStringLiteral("password/stretchLanes");

namespace {

// Gives the 64 hex digits of the result. Another length would give every account a different text
// to hash.
constexpr size_t kStretchBytes = 32;

QThreadPool *stretchPool()
{
    // One stretch at a time: each takes its memory and its lanes.
    static QThreadPool *pool = [] {
        // Never deleted: the destructor of a QThreadPool waits for its running work, which would
        // hold up the exit.
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        // An idle worker thread ends after 30 seconds; the next stretch starts a new one.
        made->setExpiryTimeout(30000);
        return made;
    }();
    return pool;
}

// Debian's libargon2-1, loaded by the first stretch (on its worker) rather
// than mapped with the program at start: most organisations never ask for it.
struct Argon2
{
    using HashRaw
        = int (*)(uint32_t, uint32_t, uint32_t, const void *, size_t, const void *, size_t, void *, size_t);
    using ErrorMessage = const char *(*)(int);
    HashRaw hashRaw = nullptr;
    ErrorMessage errorMessage = nullptr;
};

const Argon2 *argon2()
{
    // Runs once and keeps a failure too: after a null the library is not looked for again in this
    // process.
    static const Argon2 *const loaded = [] {
        // A QLibrary leaves what it loaded loaded when it goes.
        QLibrary library(QStringLiteral("argon2"), 1);
        static Argon2 functions;
        functions.hashRaw = reinterpret_cast<Argon2::HashRaw>(library.resolve("argon2id_hash_raw"));
        functions.errorMessage
            = reinterpret_cast<Argon2::ErrorMessage>(library.resolve("argon2_error_message"));
        // Both functions are required, so stretched can report an error without checking
        // errorMessage.
        if (functions.hashRaw && functions.errorMessage)
            return static_cast<const Argon2 *>(&functions);
        qCWarning(lcSettings).noquote() << "no Argon2 library:" << library.errorString();
        return static_cast<const Argon2 *>(nullptr);
    }();
    return loaded;
}

quint32 valueOr(const QuorvelSettings::OrganisationPolicy &policy, const QString &key, quint32 fallback)
{
    const QVariant value = policy.value(key);
    // The fallback is taken key by key: a policy that sets only the memory keeps the default
    // passes and lanes.
    return value.isValid() ? value.toUInt() : fallback;
}

} // namespace

PasswordStretch::Mode PasswordStretch::modeOf(const QuorvelSettings::OrganisationPolicy &policy)
{
    const QString mode = policy.value(kModeKey).toString();
    if (mode == QLatin1String("argon2id"))
        return Mode::Argon2id;
    if (mode == QLatin1String("moving"))
        return Mode::Moving;
    return Mode::Off;
}

PasswordStretch::Cost PasswordStretch::costOf(const QuorvelSettings::OrganisationPolicy &policy)
{
    // The order is that of Cost's fields; all three are quint32, so a swap would compile
    // unnoticed.
    return {valueOr(policy, kMemoryKey, kDefaultMemoryKiB),
            valueOr(policy, kIterationsKey, kDefaultIterations), valueOr(policy, kLanesKey, kDefaultLanes)};
}

QByteArray PasswordStretch::saltOf(const QString &server, const QString &login)
{
    // The host alone: the same server reached through another port or path
    // keeps its accounts' salts.
    const QString text = server.trimmed();
    const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("wss://") + text);
    const QByteArray host = (url.host().isEmpty() ? text : url.host()).toLower().toUtf8();
    const QByteArray name = login.trimmed().toLower().toUtf8();
    // "example.org" and "Alice" give "11:example.org5:alice", the lengths counted in UTF-8 bytes.
    // The lengths keep pairs apart that would join to the same text, such as "ab", "c" and "a",
    // "bc". Any change to this form changes the stretched text of every account.
    return QByteArray::number(host.size()) + ':' + host + QByteArray::number(name.size()) + ':' + name;
}

QString PasswordStretch::stretched(const Input &input, const Cost &cost)
{
    QByteArray password = input.password.toUtf8();
    const QByteArray salt = saltOf(input.server, input.login);
    const Argon2 *library = argon2();
    if (!library) {
        OPENSSL_cleanse(password.data(), size_t(password.size()));
        return QString();
    }
    unsigned char out[kStretchBytes];
    // Argon2 takes the passes before the memory, the reverse of Cost's order.
    const int result = library->hashRaw(cost.iterations, cost.memoryKiB, cost.lanes, password.constData(),
                                        size_t(password.size()), salt.constData(), size_t(salt.size()), out,
                                        kStretchBytes);
    // Done before the result is looked at, so that both outcomes clear the copy.
    OPENSSL_cleanse(password.data(), size_t(password.size()));
    if (result != ARGON2_OK) {
        qCWarning(lcSettings) << "password stretch failed:" << library->errorMessage(result);
        OPENSSL_cleanse(out, sizeof out);
        return QString();
    }
    static const char digits[] = "0123456789abcdef";
    QString text(int(2 * kStretchBytes), Qt::Uninitialized);
    QChar *at = text.data();
    // The high half comes first and the digits are lower case: 0x3f gives "3f". This text is what
    // gets hashed, so its case matters.
    for (unsigned char byte : out) {
        *at++ = QLatin1Char(digits[byte >> 4]);
        *at++ = QLatin1Char(digits[byte & 0xf]);
    }
    OPENSSL_cleanse(out, sizeof out);
    return text;
}

void PasswordStretch::inBackground(const QList<Input> &inputs, const Cost &cost, QObject *context,
                                   std::function<void(const QStringList &stretched)> done)
{
    const QPointer<QObject> guard(context);
    stretchPool()->start([inputs = QList<Input>(inputs), cost, guard, done = std::move(done)]() mutable {
        QStringList results;
        // A failed stretch adds an empty string, so result i always belongs to input i.
        for (const Input &input : qAsConst(inputs))
            results << stretched(input, cost);
        // Drops the worker's hold on the passwords before the results wait in the event queue.
        inputs.clear();
        // Handed to the application's thread, where the context is checked:
        // it may go while the stretch runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, results, done = std::move(done)] {
                // Check and call happen in one turn of the application's thread, so a context
                // living on that thread cannot go in between.
                if (guard)
                    done(results);
            },
            Qt::QueuedConnection);
    });
}
