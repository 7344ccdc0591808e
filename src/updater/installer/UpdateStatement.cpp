/*
 * Parses the signed three-line text into a target, a version and a digest. parse() puts the value
 * of a line into the slot of its key, then checks the three values in turn. The caller's statement
 * is written only at the end, so a failed parse leaves it unchanged.
 */
#include "UpdateStatement.h"

#include "FileDigest.h"

#include <QList>

namespace {

// A target names a list at the file service: printable ASCII only.
bool isStatementTarget(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < ' ' || c > '~')
            return false;
    }
    return true;
}

} // namespace

quint64 UpdateStatement::parseVersion(const QByteArray &text)
{
    // 18 digits stay below 10^18, so the sum cannot overflow a quint64. The leading zero test
    // refuses "07" and also "0", which leaves 0 free to mean failure.
    if (text.isEmpty() || text.size() > kMaxVersionDigits || text.startsWith('0'))
        return 0;
    quint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + quint64(c - '0');
    }
    return value;
}

bool UpdateStatement::parse(const QByteArray &text, UpdateStatement *statement, QString *error)
{
    // The caller must pass a valid error pointer, as it is written without a null test.
    const auto fail = [error](const QString &reason) {
        *error = reason;
        return false;
    };
    QList<QByteArray> lines = text.split('\n');
    // Only one empty piece is dropped, so a second line feed at the end makes four lines and is
    // refused.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != 3)
        return fail(QStringLiteral("a statement has three lines"));
    QByteArray target;
    QByteArray version;
    QByteArray sha256;
    for (const QByteArray &line : qAsConst(lines)) {
        // The first "=" splits the line: "target=a=b" has the value "a=b".
        const int equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        QByteArray *slot = key == "target" ? &target
            : key == "version"             ? &version
            : key == "sha256"              ? &sha256
                                           : nullptr;
        // A null slot means the key has not been seen, so an empty value is stored as empty but
        // not null. With three lines and no key unknown or repeated, all three keys are present
        // afterwards.
        if (equals < 0 || !slot || !slot->isNull())
            return fail(QStringLiteral("an unknown or repeated line in the statement"));
        *slot = value.isNull() ? QByteArray("") : value;
    }
    if (!isStatementTarget(target))
        return fail(QStringLiteral("the statement's target is not readable"));
    UpdateStatement result;
    result.version = parseVersion(version);
    if (result.version == 0)
        return fail(QStringLiteral("the statement's version is not a number from 1"));
    if (!FileDigest::isSha256Text(sha256))
        return fail(QStringLiteral("the statement's digest is not a lower-case SHA-256"));
    result.target = QString::fromLatin1(target);
    result.sha256 = sha256;
    *statement = result;
    return true;
}
