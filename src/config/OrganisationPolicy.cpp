/*
 * Turns policy files into values, locks and a list of problems, and tells which value of a setting
 * is in force. readSystem() and readFile() pass paths to readFiles(), which sends each file
 * through readBounded() and readLines() into one shared Reading, reconciles the keys that depend
 * on each other and only then fills the policy. One bad line does not discard the rest: the keys
 * it may concern take the fallback of the known-key table or are left to the user. The text
 * methods at the end describe the problems for the user and for the log.
 */
#include "OrganisationPolicy.h"

#include "BuildChoices.h"
#include "PasswordStrength.h"
#include "PasswordStretch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuorvelSettings {

const QString OrganisationPolicy::kSearchIndexEnabled = QStringLiteral("search/indexEnabled");
const QString OrganisationPolicy::kRequireVerifiedKeys = QStringLiteral("keys/requireVerified");
const QString OrganisationPolicy::kPasswordChangeRequired = QStringLiteral("password/requireChange");

namespace {

using Problem = OrganisationPolicy::Problem;

// Selects the branch of convert() that reads the text. A kind without a branch there would make
// each of its values invalid.
enum class ValueKind {
    Bool,
    Seconds,
    ServerList,
    Server,
    Language,
    GuessesLog10,
    StretchMode,
    StretchMemory,
    StretchIterations,
    StretchLanes,
    NotificationContent
};

// The key is the full name: bare for the General section, "section/name" for the others.
struct KnownKey
{
    QString key;
    ValueKind kind;
    // What a broken policy locks the key to; invalid: left to the user.
    QVariant safe;
};

const QString kServers = QStringLiteral("servers");
const QString kCurrentServer = QStringLiteral("currentServer");
const QString kAutoCollapse = QStringLiteral("autoCollapse");
const QString kCollapseTimeout = QStringLiteral("collapseTimeout");
const QString kGeneralSection = QStringLiteral("General");
const QString kLockedSection = QStringLiteral("Locked");
const QString kLockedList = QStringLiteral("Locked/keys");
// A policy is a few lines; anything much larger is not one.
constexpr int kMaxServers = 100;

const QList<KnownKey> &knownKeyTable()
{
    // Built on first use and then shared. findKnown() returns pointers into it, so the list must
    // not change afterwards.
    static const QList<KnownKey> table {
        {kServers, ValueKind::ServerList, QVariant()},
        {kCurrentServer, ValueKind::Server, QVariant()},
        {kAutoCollapse, ValueKind::Bool, true},
        {kCollapseTimeout, ValueKind::Seconds, OrganisationPolicy::kSafeCollapseTimeoutSeconds},
        {QStringLiteral("passwordRequestOnMinimizing"), ValueKind::Bool, true},
        {QStringLiteral("language"), ValueKind::Language, QVariant()},
        // A broken policy shows neither sender nor text over other windows.
        {QStringLiteral("notificationContent"), ValueKind::NotificationContent, QStringLiteral("nothing")},
        {QStringLiteral("isUpdate"), ValueKind::Bool, false},
        {OrganisationPolicy::kSearchIndexEnabled, ValueKind::Bool, false},
        {OrganisationPolicy::kRequireVerifiedKeys, ValueKind::Bool, true},
        // A broken policy leaves the built-in minimum, which only a policy raises.
        {PasswordStrength::kMinGuessesKey, ValueKind::GuessesLog10, QVariant()},
        {OrganisationPolicy::kPasswordChangeRequired, ValueKind::Bool, QVariant()},
        // A broken policy changes nothing of how passwords are fed to the
        // hashes: a guess would lock people out of their accounts.
        {PasswordStretch::kModeKey, ValueKind::StretchMode, QVariant()},
        {PasswordStretch::kMemoryKey, ValueKind::StretchMemory, QVariant()},
        {PasswordStretch::kIterationsKey, ValueKind::StretchIterations, QVariant()},
        {PasswordStretch::kLanesKey, ValueKind::StretchLanes, QVariant()},
    };
    return table;
}

const KnownKey *findKnown(const QString &key)
{
    for (const KnownKey &known : knownKeyTable()) {
        if (known.key == key)
            return &known;
    }
    return nullptr;
}

bool isKnownSection(const QString &section)
{
    if (section == kGeneralSection || section == kLockedSection)
        return true;
    // Sections are not listed anywhere; they follow from the keys. "search" is known because a key
    // starts with "search/", while "sear" is not, as the slash takes part in the comparison.
    for (const KnownKey &known : knownKeyTable()) {
        if (known.key.startsWith(section + QLatin1Char('/')))
            return true;
    }
    return false;
}

Problem problemOf(const QString &file, Problem::Kind kind, int line = 0, const QString &key = QString(),
                  const QString &otherKey = QString())
{
    Problem problem;
    problem.file = file;
    problem.kind = kind;
    problem.line = line;
    problem.key = key;
    problem.otherKey = otherKey;
    return problem;
}

// The entries of a comma-separated list, trimmed.
QStringList listOf(const QString &text)
{
    // Empty parts are kept: "a,,b" gives three entries and an empty text gives one empty entry.
    // The server list refuses such an entry, the list of locks skips it.
    QStringList items = text.split(QLatin1Char(','));
    for (QString &item : items)
        item = item.trimmed();
    return items;
}

// The server as the server list holds it: a host name with a port or a path
// of the link; the scheme, when written, is not part of it.
QString serverName(QString text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,252})(?::([0-9]{1,5})|/wss|/ws)?$"));
    text = text.trimmed();
    if (text.startsWith(QLatin1String("wss://")))
        text = text.mid(6);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QString();
    // A port is 1 to 65535.
    if (match.capturedLength(1) > 0) {
        // The pattern lets five digits through, up to 99999, so 70000 gets this far and is refused
        // here, as is 0.
        const int port = match.captured(1).toInt();
        if (port < 1 || port > 65535)
            return QString();
    }
    return text;
}

// A whole number from least to most written in plain digits, else invalid.
QVariant wholeIn(const QString &text, quint32 least, quint32 most)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(text).hasMatch())
        return QVariant();
    // Ten digits are enough for the largest quint32, 4294967295, and cannot overflow 64 bits.
    // 9999999999 is therefore read correctly and fails the range check instead of wrapping round
    // to a small number.
    const qulonglong value = text.toULongLong();
    if (value < least || value > most)
        return QVariant();
    return quint32(value);
}

// The value of a known key, or an invalid QVariant when it is not one.
QVariant convert(ValueKind kind, const QString &text)
{
    // A comma makes a list, which only the server list accepts. The kinds read by wholeIn() need
    // no such test, since its pattern admits digits alone.
    const bool single = !text.contains(QLatin1Char(','));
    switch (kind) {
    case ValueKind::Bool:
        if (single && text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (single && text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        // Only the two words count, in any letter case; "1", "yes" and an empty text end here.
        return QVariant();
    case ValueKind::Seconds: {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
        if (!single || !digits.match(text).hasMatch())
            return QVariant();
        // At most six digits, so the conversion cannot overflow an int.
        const int seconds = text.toInt();
        if (seconds < OrganisationPolicy::kMinCollapseTimeoutSeconds
            || seconds > OrganisationPolicy::kMaxCollapseTimeoutSeconds)
            return QVariant();
        return seconds;
    }
    case ValueKind::Server: {
        const QString name = single ? serverName(text) : QString();
        return name.isEmpty() ? QVariant() : QVariant(name);
    }
    case ValueKind::ServerList: {
        QStringList names;
        for (const QString &entry : listOf(text)) {
            const QString name = serverName(entry);
            if (name.isEmpty() || names.contains(name))
                return QVariant();
            names << name;
        }
        if (names.isEmpty() || names.size() > kMaxServers)
            return QVariant();
        return names;
    }
    case ValueKind::GuessesLog10: {
        // A decimal of at most two places, from the built-in minimum up.
        static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,2}(\\.[0-9]{1,2})?$"));
        if (!single || !decimal.match(text).hasMatch())
            return QVariant();
        const double log10 = text.toDouble();
        if (log10 < PasswordStrength::kDefaultMinGuessesLog10
            || log10 > PasswordStrength::kMaxMinGuessesLog10)
            return QVariant();
        return log10;
    }
    case ValueKind::StretchMode:
        // These names must match exactly, letter case included, unlike the notification and
        // language choices below.
        for (const char *mode : {"off", "moving", "argon2id"}) {
            if (single && text == QLatin1String(mode))
                return text;
        }
        return QVariant();
    case ValueKind::StretchMemory:
        return wholeIn(text, PasswordStretch::kMinMemoryKiB, PasswordStretch::kMaxMemoryKiB);
    case ValueKind::StretchIterations:
        return wholeIn(text, 1, PasswordStretch::kMaxIterations);
    case ValueKind::StretchLanes:
        return wholeIn(text, 1, PasswordStretch::kMaxLanes);
    case ValueKind::NotificationContent:
        for (const QString &choice :
             {QStringLiteral("nothing"), QStringLiteral("sender"), QStringLiteral("senderAndText")}) {
            // Returns the spelling of the list, not the file's: "SENDER" is stored as "sender", so
            // readers of the value meet one form only.
            if (single && text.compare(choice, Qt::CaseInsensitive) == 0)
                return choice;
        }
        return QVariant();
    case ValueKind::Language:
        if (single && text.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("English");
        if (single && text.compare(QLatin1String("Russian"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Russian");
        return QVariant();
    }
    return QVariant();
}

} // namespace

QString OrganisationPolicy::systemFile()
{
    return BuildChoices::policyFile();
}

QStringList OrganisationPolicy::knownKeys()
{
    QStringList keys;
    for (const KnownKey &known : knownKeyTable())
        keys << known.key;
    return keys;
}

QStringList OrganisationPolicy::dropInsOf(const QString &path)
{
    // The folder lies beside the main file. QDir::System also lists FIFOs, devices and dangling
    // links, so that readBounded() refuses them with a problem instead of their going unnoticed.
    const QDir folder(QFileInfo(path).absolutePath() + QStringLiteral("/policy.d"));
    QStringList files;
    // Name order in bytes, as the shell and other programs' drop-ins sort them.
    QStringList names
        = folder.entryList({QStringLiteral("*.conf")},
                           QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    // The order decides which file wins, as a later one overrides an earlier one. By bytes
    // "10-site.conf" comes before "9-site.conf", and capital letters before small ones.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return QFile::encodeName(a) < QFile::encodeName(b); });
    for (const QString &name : qAsConst(names)) {
        if (!name.startsWith(QLatin1Char('.')))
            files << folder.filePath(name);
    }
    return files;
}

OrganisationPolicy OrganisationPolicy::readSystem(const QString &path)
{
    // The main file goes first, so drop-ins override it. It may be absent: the drop-ins are still
    // read.
    return readFiles(QStringList {path} + dropInsOf(path));
}

OrganisationPolicy OrganisationPolicy::readFile(const QString &path)
{
    return readFiles({path});
}

namespace {

// What one file says, line by line, into the policy being built.
struct Reading
{
    QList<Problem> problems;
    QHash<QString, QVariant> values;
    QHash<QString, OrganisationPolicy::Source> sources;
    // The keys of this hash are the locked settings, the values tell where each lock was written.
    // Files only add to it, so a later file cannot lift an earlier lock.
    QHash<QString, OrganisationPolicy::Source> lockSources;
    // Nothing takes a key out again: a good value in a later file does not make up for a bad line
    // in an earlier one.
    QSet<QString> failed;
    // A line or file whose key cannot be told.
    bool unknownLine = false;
};

enum class FileRead { Absent, Read, Refused };

// A regular file of at most kMaxFileSize bytes, opened without following
// the wait of a FIFO or a device.
FileRead readBounded(const QString &path, QByteArray *content, Problem::Kind *refusal)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named
    {
    };
    // lstat() looks at the link itself, so a dangling link counts as present and is refused when
    // it fails to open. Only a name that does not exist is absent; any other error, such as a
    // folder that may not be searched, is a refusal.
    if (::lstat(name.constData(), &named) != 0)
        return errno == ENOENT ? FileRead::Absent : (*refusal = Problem::Kind::Unreadable, FileRead::Refused);
    // Without O_NONBLOCK, opening a FIFO that has no writer would block the program. O_NOCTTY
    // keeps a terminal device from becoming the controlling terminal.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *refusal = Problem::Kind::Unreadable;
        return FileRead::Refused;
    }
    struct stat info
    {
    };
    // Asks the open descriptor, not the path, so the answer is about the very file that is read
    // below even when the path was replaced in the meantime.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *refusal = Problem::Kind::NotAFile;
        return FileRead::Refused;
    }
    if (info.st_size > OrganisationPolicy::kMaxFileSize) {
        ::close(fd);
        *refusal = Problem::Kind::TooLarge;
        return FileRead::Refused;
    }
    // The extra byte shows a file that is longer than fstat() reported, for example one that is
    // still growing: if it gets filled, the file is over the limit.
    content->resize(int(OrganisationPolicy::kMaxFileSize) + 1);
    qint64 total = 0;
    // read() may return less than was asked for, so it is repeated until the end of the file or a
    // full buffer; a call interrupted by a signal is simply made again.
    while (total < content->size()) {
        const ssize_t got = ::read(fd, content->data() + total, size_t(content->size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            *refusal = Problem::Kind::Unreadable;
            return FileRead::Refused;
        }
        if (got == 0)
            break;
        total += got;
    }
    ::close(fd);
    if (total > OrganisationPolicy::kMaxFileSize) {
        *refusal = Problem::Kind::TooLarge;
        return FileRead::Refused;
    }
    content->resize(int(total));
    return FileRead::Read;
}

// The key a line names in the section, when it is a known one; empty otherwise.
QString knownKeyOf(const QString &section, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('\\')))
        return QString();
    // A full name does not work outside its section: "search/indexEnabled" in General is unknown,
    // while "indexEnabled" under [search] becomes "search/indexEnabled".
    if (section == kGeneralSection)
        return !name.contains(QLatin1Char('/')) && findKnown(name) ? name : QString();
    const QString key = section + QLatin1Char('/') + name;
    // The list of locks is not a setting and so not in the table; it is let through by name.
    return key == kLockedList || findKnown(key) ? key : QString();
}

bool hasControlByte(const QByteArray &line)
{
    for (const char c : line) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass for
        // control bytes without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return true;
    }
    return false;
}

// Reads one file's lines: "[section]", "key=value", comments starting with
// "#" or ";". Read strictly, by our own reader: QSettings reads a "#" line as
// a key and lets a repeated key win in silence, which would turn an
// administrator's comment or slip into a setting.
void readLines(const QString &file, const QByteArray &content, Reading *reading)
{
    QString section = kGeneralSection;
    // Lines before the first header belong to General, hence known from the start.
    bool sectionKnown = true;
    // Covers one file only: a key given twice in a file is a problem, but given again in a later
    // file it is an override.
    QSet<QString> seen;
    const QList<QByteArray> rows = content.split('\n');
    for (int index = 0; index < rows.size(); ++index) {
        const int number = index + 1;
        QByteArray raw = rows.at(index);
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw.constData(), raw.size()).trimmed();
        // Comments are skipped before their bytes are examined, so one in another encoding causes
        // no problem. They need a line of their own: in "isUpdate=true # note" the note is part of
        // the value, which is then invalid.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        // Worked out before the line is judged, so that a bad line that still names its key spoils
        // this key alone and not every unset one.
        const QString key
            = sectionKnown && equals > 0 ? knownKeyOf(section, line.left(equals).trimmed()) : QString();
        // A NUL or another control byte, bytes that are no UTF-8, a value
        // continued on the next line: the line is bad, and so is its key.
        const bool badBytes = hasControlByte(raw) || line.contains(QChar::ReplacementCharacter);
        if (badBytes || line.endsWith(QLatin1Char('\\'))) {
            reading->problems << problemOf(file, Problem::Kind::BadLine, number, key);
            // A spoiled list of locks does not tell which keys it meant, so it counts as a line
            // that could concern any of them.
            if (key.isEmpty() || key == kLockedList)
                reading->unknownLine = true;
            else
                reading->failed.insert(key);
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                reading->problems << problemOf(file, Problem::Kind::BadLine, number);
                reading->unknownLine = true;
                // The lines below a broken header belong to no section until the next header. They
                // get no problem each; the one reported here stands for them.
                sectionKnown = false;
                continue;
            }
            section = line.mid(1, line.size() - 2).trimmed();
            sectionKnown = isKnownSection(section);
            if (!sectionKnown) {
                reading->problems << problemOf(file, Problem::Kind::UnknownSection, number, section);
                reading->unknownLine = true;
            }
            continue;
        }
        if (equals <= 0) {
            reading->problems << problemOf(file, Problem::Kind::BadLine, number);
            reading->unknownLine = true;
            continue;
        }
        if (key.isEmpty()) {
            // Lines under an unknown section were said with the section.
            if (sectionKnown) {
                const QString name = line.left(equals).trimmed();
                reading->problems << problemOf(
                    file, Problem::Kind::UnknownKey, number,
                    section == kGeneralSection ? name : section + QLatin1Char('/') + name);
            }
            reading->unknownLine = true;
            continue;
        }
        // The key fails altogether: the first value stays in the hash, but readFiles() does not
        // use the value of a failed key.
        if (seen.contains(key)) {
            reading->problems << problemOf(file, Problem::Kind::Repeated, number, key);
            // A second list of locks may have meant any of them.
            if (key == kLockedList)
                reading->unknownLine = true;
            else
                reading->failed.insert(key);
            continue;
        }
        seen.insert(key);
        const QString text = line.mid(equals + 1).trimmed();
        if (key == kLockedList) {
            for (const QString &locked : listOf(text)) {
                // Lets a trailing comma pass. An unknown name is reported, and the other names on
                // the line are still locked.
                if (locked.isEmpty())
                    continue;
                if (!findKnown(locked)) {
                    reading->problems << problemOf(file, Problem::Kind::UnknownKey, number, locked);
                    reading->unknownLine = true;
                    continue;
                }
                reading->lockSources.insert(locked, OrganisationPolicy::Source {file, number});
            }
            continue;
        }
        // findKnown() cannot return null here: knownKeyOf() gave either a key of the table or the
        // list of locks, which was dealt with above.
        const QVariant converted = convert(findKnown(key)->kind, text);
        if (!converted.isValid()) {
            reading->problems << problemOf(file, Problem::Kind::BadValue, number, key);
            reading->failed.insert(key);
            continue;
        }
        // Replaces the value of an earlier file, and the source with it, so both always name the
        // same line.
        reading->values.insert(key, converted);
        reading->sources.insert(key, OrganisationPolicy::Source {file, number});
    }
}

} // namespace

OrganisationPolicy OrganisationPolicy::readFiles(const QStringList &paths)
{
    OrganisationPolicy policy;
    policy.m_path = paths.value(0);
    Reading reading;
    for (const QString &path : paths) {
        QByteArray content;
        Problem::Kind refusal = Problem::Kind::None;
        switch (readBounded(path, &content, &refusal)) {
        case FileRead::Absent:
            continue;
        case FileRead::Refused:
            policy.m_filesRead << path;
            reading.problems << problemOf(path, refusal);
            // A refused file could have held any key, so it is treated like a line that cannot be
            // told.
            reading.unknownLine = true;
            continue;
        case FileRead::Read:
            policy.m_filesRead << path;
            readLines(path, content, &reading);
            break;
        }
    }
    if (policy.m_filesRead.isEmpty())
        return policy;

    QHash<QString, QVariant> &values = reading.values;
    QSet<QString> locked;
    for (auto lock = reading.lockSources.cbegin(); lock != reading.lockSources.cend(); ++lock)
        locked.insert(lock.key());
    // Points to the line of the value or, when a key is only locked, to the line of its lock.
    auto lineOf = [&](const QString &key) {
        return reading.sources.contains(key) ? reading.sources.value(key) : reading.lockSources.value(key);
    };
    auto contradiction = [&](const QString &key, const QString &other) {
        const Source at = lineOf(key);
        reading.problems << problemOf(at.file, Problem::Kind::Contradiction, at.line, key, other);
    };

    // One server alone is the list; a locked one is the only server offered.
    if (values.contains(kCurrentServer) && !reading.failed.contains(kCurrentServer)) {
        const QString current = values.value(kCurrentServer).toString();
        // With currentServer=a.example and no list, the list becomes a.example alone. A given list
        // must contain the current server, otherwise the current server fails and the list stays.
        if (!values.contains(kServers) && !reading.failed.contains(kServers)) {
            values.insert(kServers, QStringList {current});
        } else if (!values.value(kServers).toStringList().contains(current)) {
            contradiction(kCurrentServer, kServers);
            reading.failed.insert(kCurrentServer);
        }
        // With servers=a.example,b.example and b.example locked as current, the list shrinks to
        // b.example and is locked too.
        if (!reading.failed.contains(kCurrentServer) && locked.contains(kCurrentServer)) {
            values.insert(kServers, QStringList {current});
            locked.insert(kServers);
        }
    }
    // A maximum of the inactivity time means nothing when the lock can be switched off.
    if (locked.contains(kCollapseTimeout)) {
        // Both keys fail, so the pass over the table below locks auto-collapse on and sets the
        // fallback timeout.
        if (values.contains(kAutoCollapse) && !values.value(kAutoCollapse).toBool()) {
            contradiction(kAutoCollapse, kCollapseTimeout);
            reading.failed.insert(kAutoCollapse);
            reading.failed.insert(kCollapseTimeout);
        } else {
            // Locking the timeout alone is enough to switch auto-collapse on and lock it, even if
            // the policy does not mention it.
            values.insert(kAutoCollapse, true);
            locked.insert(kAutoCollapse);
        }
    }
    // Comes after the steps above, which supply values for some keys along with their locks. Keys
    // that failed already have a problem of their own and get no second one.
    for (const QString &key : qAsConst(locked)) {
        if (!values.contains(key) && !reading.failed.contains(key)) {
            const Source at = reading.lockSources.value(key);
            reading.problems << problemOf(at.file, Problem::Kind::LockWithoutValue, at.line, key);
            reading.failed.insert(key);
        }
    }

    for (const KnownKey &known : knownKeyTable()) {
        const bool failed = reading.failed.contains(known.key);
        // A key that failed, and one a line that cannot be told might have
        // meant, takes its safe value where it has one; without one it is
        // left to the user.
        const bool fallBack = failed || (reading.unknownLine && !values.contains(known.key));
        // Fallbacks are locked, so a user's stored choice cannot replace them. After an unknown
        // line, for instance, a timeout that was read well keeps its value, while an autoCollapse
        // the policy did not set is locked to true.
        if (fallBack && known.safe.isValid()) {
            policy.m_values.insert(known.key, known.safe);
            policy.m_locked.insert(known.key);
            policy.m_fallback.insert(known.key);
            continue;
        }
        // Neither a value nor a lock is recorded, so inForce() goes on to the user's stored value.
        if (failed)
            continue;
        if (values.contains(known.key)) {
            policy.m_values.insert(known.key, values.value(known.key));
            // A derived value, such as a list made from the current server alone, was written on
            // no line and gets no source.
            if (reading.sources.contains(known.key))
                policy.m_sources.insert(known.key, reading.sources.value(known.key));
        }
        if (locked.contains(known.key) && values.contains(known.key))
            policy.m_locked.insert(known.key);
    }
    policy.m_problems = reading.problems;
    // A single problem makes the state Broken, although the values that were read well are in the
    // policy all the same.
    policy.m_state = policy.m_problems.isEmpty() ? State::Applied : State::Broken;
    return policy;
}

QString OrganisationPolicy::valueText(const QString &key) const
{
    const QVariant given = value(key);
    if (given.type() == QVariant::Bool)
        return given.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // QVariant::toString() gives nothing for a list of several items, so lists are joined here.
    if (given.type() == QVariant::StringList)
        return given.toStringList().join(QStringLiteral(", "));
    return given.toString();
}

// The order is lock, user's stored value, preset, built-in default. If the policy says 600 and the
// user stored 900, the result is 900, or 600 when the key is locked.
QVariant OrganisationPolicy::inForce(const QString &key, const QVariant &stored,
                                     const QVariant &builtIn) const
{
    if (locks(key))
        return value(key);
    if (stored.isValid())
        return stored;
    if (presets(key))
        return value(key);
    return builtIn;
}

QString OrganisationPolicy::problemText() const
{
    if (m_problems.isEmpty())
        return QString();
    // The message names the first problem and only counts the others: three problems give the
    // first one and a remainder of 2. problemForLog() lists them all.
    const Problem &first = m_problems.first();
    QString reason = describe(first);
    if (m_problems.size() > 1)
        reason = tr("%1 (и ещё %n)", "", int(m_problems.size() - 1)).arg(reason);
    // Both texts go into a single arg() call, so a percent sign and digit in the file name are not
    // taken for a placeholder.
    return tr("Часть настроек организации из %1 не применена: %2. Для них действуют безопасные "
              "значения, обратитесь к администратору.")
        .arg(first.file, reason);
}

QString OrganisationPolicy::problemForLog() const
{
    QStringList lines;
    for (const Problem &problem : m_problems)
        lines << describeForLog(problem) + QStringLiteral(": refused");
    return lines.join(QLatin1Char('\n'));
}

// Stays untranslated, unlike describe(), and starts with the place, as in "policy.conf:12: unknown
// key".
QString OrganisationPolicy::describeForLog(const Problem &problem)
{
    const QString where
        = problem.line > 0 ? QStringLiteral("%1:%2").arg(problem.file).arg(problem.line) : problem.file;
    const QString &key = problem.key;
    QString reason;
    // Without a default branch, a compiler that checks switches over enums can point out a kind
    // that was added without a text. The same goes for describe().
    switch (problem.kind) {
    case Problem::Kind::None:
        break;
    case Problem::Kind::Unreadable:
        reason = QStringLiteral("the file cannot be read");
        break;
    case Problem::Kind::NotAFile:
        reason = QStringLiteral("not a regular file");
        break;
    case Problem::Kind::TooLarge:
        reason = QStringLiteral("larger than %1 bytes").arg(kMaxFileSize);
        break;
    case Problem::Kind::BadLine:
        // A known key means that the line's bytes or its continuation were at fault; without one
        // the line could not be understood.
        reason = key.isEmpty() ? QStringLiteral("neither a section nor key=value of plain text")
                               : QStringLiteral("a control byte, bytes that are no UTF-8 or a continued line "
                                                "in \"%1\"")
                                     .arg(key);
        break;
    case Problem::Kind::UnknownSection:
        reason = QStringLiteral("unknown section \"%1\"").arg(key);
        break;
    case Problem::Kind::UnknownKey:
        reason = QStringLiteral("unknown key \"%1\"").arg(key);
        break;
    case Problem::Kind::Repeated:
        reason = QStringLiteral("key \"%1\" given again").arg(key);
        break;
    case Problem::Kind::BadValue:
        reason = QStringLiteral("invalid value of \"%1\"").arg(key);
        break;
    case Problem::Kind::LockWithoutValue:
        reason = QStringLiteral("\"%1\" is locked but has no value").arg(key);
        break;
    case Problem::Kind::Contradiction:
        reason = QStringLiteral("\"%1\" contradicts \"%2\"").arg(key, problem.otherKey);
        break;
    }
    return where + QStringLiteral(": ") + reason;
}

QString OrganisationPolicy::describe(const Problem &problem) const
{
    const QString line = QString::number(problem.line);
    const QString &key = problem.key;
    switch (problem.kind) {
    case Problem::Kind::None:
        break;
    case Problem::Kind::Unreadable:
        return tr("файл не читается");
    case Problem::Kind::NotAFile:
        return tr("это не обычный файл");
    case Problem::Kind::TooLarge:
        return tr("файл слишком велик");
    case Problem::Kind::BadLine:
        return tr("строка %1 не раздел и не «ключ=значение»").arg(line);
    case Problem::Kind::UnknownSection:
        return tr("строка %1: неизвестный раздел «%2»").arg(line, key);
    case Problem::Kind::UnknownKey:
        return tr("строка %1: неизвестный ключ «%2»").arg(line, key);
    case Problem::Kind::Repeated:
        return tr("строка %1: ключ «%2» задан второй раз").arg(line, key);
    case Problem::Kind::BadValue:
        return tr("строка %1: недопустимое значение ключа «%2»").arg(line, key);
    case Problem::Kind::LockWithoutValue:
        return tr("строка %1: ключ «%2» закреплён, но его значение не задано").arg(line, key);
    case Problem::Kind::Contradiction:
        return tr("строка %1: ключи «%2» и «%3» противоречат друг другу").arg(line, key, problem.otherKey);
    }
    return QString();
}

} // namespace QuorvelSettings
