#include "OrganisationPolicy.h"

#include "BuildChoices.h"
#include "PasswordStrength.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace QuorvelSettings {

const QString OrganisationPolicy::kSearchIndexEnabled = QStringLiteral("search/indexEnabled");
const QString OrganisationPolicy::kRequireVerifiedKeys = QStringLiteral("keys/requireVerified");
const QString OrganisationPolicy::kPasswordChangeRequired = QStringLiteral("password/requireChange");

namespace {

using Problem = OrganisationPolicy::Problem;

enum class ValueKind { Bool, Seconds, ServerList, Server, Language, GuessesLog10 };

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
constexpr qint64 kMaxFileSize = 64 * 1024;
constexpr int kMaxServers = 100;

const QList<KnownKey> &knownKeyTable()
{
    static const QList<KnownKey> table {
        {kServers, ValueKind::ServerList, QVariant()},
        {kCurrentServer, ValueKind::Server, QVariant()},
        {kAutoCollapse, ValueKind::Bool, true},
        {kCollapseTimeout, ValueKind::Seconds, OrganisationPolicy::kSafeCollapseTimeoutSeconds},
        {QStringLiteral("passwordRequestOnMinimizing"), ValueKind::Bool, true},
        {QStringLiteral("language"), ValueKind::Language, QVariant()},
        {QStringLiteral("isUpdate"), ValueKind::Bool, false},
        {OrganisationPolicy::kSearchIndexEnabled, ValueKind::Bool, false},
        {OrganisationPolicy::kRequireVerifiedKeys, ValueKind::Bool, true},
        // A broken policy leaves the built-in minimum, which only a policy raises.
        {PasswordStrength::kMinGuessesKey, ValueKind::GuessesLog10, QVariant()},
        {OrganisationPolicy::kPasswordChangeRequired, ValueKind::Bool, QVariant()},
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
    for (const KnownKey &known : knownKeyTable()) {
        if (known.key.startsWith(section + QLatin1Char('/')))
            return true;
    }
    return false;
}

Problem problemOf(Problem::Kind kind, int line = 0, const QString &key = QString(),
                  const QString &otherKey = QString())
{
    Problem problem;
    problem.kind = kind;
    problem.line = line;
    problem.key = key;
    problem.otherKey = otherKey;
    return problem;
}

struct Entry
{
    int line = 0;
    QString text;
};

// The file as an INI file: "[section]" lines, "key=value" lines, comments
// starting with "#" or ";". Read strictly, by our own reader: QSettings reads
// a "#" line as a key and lets a repeated key win in silence, which would turn
// an administrator's comment or slip into a setting. Every line must be a
// comment, a known section or a known key, and no key may come twice.
Problem readEntries(const QByteArray &content, QHash<QString, Entry> *entries)
{
    QString section = kGeneralSection;
    const QList<QByteArray> rows = content.split('\n');
    for (int index = 0; index < rows.size(); ++index) {
        const int number = index + 1;
        const QString line = QString::fromUtf8(rows.at(index)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        for (const QChar c : line) {
            if (c.category() == QChar::Other_Control && c != QLatin1Char('\t'))
                return problemOf(Problem::Kind::BadLine, number);
        }
        // INI files continue a value on the next line after a backslash; this
        // reader joins no lines.
        if (line.endsWith(QLatin1Char('\\')))
            return problemOf(Problem::Kind::BadLine, number);
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return problemOf(Problem::Kind::BadLine, number);
            section = line.mid(1, line.size() - 2).trimmed();
            if (!isKnownSection(section))
                return problemOf(Problem::Kind::UnknownSection, number, section);
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return problemOf(Problem::Kind::BadLine, number);
        const QString name = line.left(equals).trimmed();
        const QString key = section == kGeneralSection ? name : section + QLatin1Char('/') + name;
        const bool known = section == kGeneralSection ? !name.contains(QLatin1Char('/')) && findKnown(key)
                                                      : (key == kLockedList || findKnown(key));
        if (name.isEmpty() || name.contains(QLatin1Char('\\')) || !known)
            return problemOf(Problem::Kind::UnknownKey, number, key);
        if (entries->contains(key))
            return problemOf(Problem::Kind::Repeated, number, key);
        entries->insert(key, Entry {number, line.mid(equals + 1).trimmed()});
    }
    return Problem();
}

// The entries of a comma-separated list, trimmed.
QStringList listOf(const QString &text)
{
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
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,252})(?::[0-9]{1,5}|/wss|/ws)?$"));
    text = text.trimmed();
    if (text.startsWith(QLatin1String("wss://")))
        text = text.mid(6);
    return pattern.match(text).hasMatch() ? text : QString();
}

// The value of a known key, or an invalid QVariant when it is not one.
QVariant convert(ValueKind kind, const QString &text)
{
    const bool single = !text.contains(QLatin1Char(','));
    switch (kind) {
    case ValueKind::Bool:
        if (single && text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (single && text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return QVariant();
    case ValueKind::Seconds: {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
        if (!single || !digits.match(text).hasMatch())
            return QVariant();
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

OrganisationPolicy OrganisationPolicy::readFile(const QString &path)
{
    OrganisationPolicy policy;
    policy.m_path = path;
    QFile file(path);
    // A link to nothing is a file that is there and cannot be read.
    if (!file.exists() && !QFileInfo(path).isSymLink())
        return policy;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return safe(path, problemOf(Problem::Kind::Unreadable));
    const QByteArray content = file.read(kMaxFileSize + 1);
    if (content.size() > kMaxFileSize || file.error() != QFileDevice::NoError)
        return safe(path, problemOf(Problem::Kind::Unreadable));
    file.close();

    QHash<QString, Entry> entries;
    const Problem structure = readEntries(content, &entries);
    if (structure.kind != Problem::Kind::None)
        return safe(path, structure);
    QHash<QString, int> lines;
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
        lines.insert(entry.key(), entry->line);

    for (const KnownKey &known : knownKeyTable()) {
        if (!entries.contains(known.key))
            continue;
        const QVariant converted = convert(known.kind, entries.value(known.key).text);
        if (!converted.isValid())
            return safe(path, problemOf(Problem::Kind::BadValue, lines.value(known.key), known.key));
        policy.m_values.insert(known.key, converted);
    }
    for (const QString &key : listOf(entries.value(kLockedList).text)) {
        if (key.isEmpty())
            continue;
        if (!findKnown(key))
            return safe(path, problemOf(Problem::Kind::UnknownKey, lines.value(kLockedList), key));
        policy.m_locked.insert(key);
    }

    // One server alone is the list; a locked one is the only server offered.
    if (policy.presets(kCurrentServer)) {
        const QString current = policy.m_values.value(kCurrentServer).toString();
        if (!policy.presets(kServers))
            policy.m_values.insert(kServers, QStringList {current});
        else if (!policy.m_values.value(kServers).toStringList().contains(current))
            return safe(path,
                        problemOf(Problem::Kind::Contradiction, lines.value(kCurrentServer), kCurrentServer,
                                  kServers));
        if (policy.locks(kCurrentServer)) {
            policy.m_values.insert(kServers, QStringList {current});
            policy.m_locked.insert(kServers);
        }
    }
    // A maximum of the inactivity time means nothing when the lock can be switched off.
    if (policy.locks(kCollapseTimeout)) {
        if (policy.presets(kAutoCollapse) && !policy.m_values.value(kAutoCollapse).toBool())
            return safe(path,
                        problemOf(Problem::Kind::Contradiction, lines.value(kAutoCollapse), kAutoCollapse,
                                  kCollapseTimeout));
        policy.m_values.insert(kAutoCollapse, true);
        policy.m_locked.insert(kAutoCollapse);
    }
    for (const QString &key : qAsConst(policy.m_locked)) {
        if (!policy.presets(key))
            return safe(path, problemOf(Problem::Kind::LockWithoutValue, lines.value(kLockedList), key));
    }
    policy.m_state = State::Applied;
    return policy;
}

OrganisationPolicy OrganisationPolicy::safe(const QString &path, const Problem &problem)
{
    OrganisationPolicy policy;
    policy.m_state = State::Broken;
    policy.m_path = path;
    policy.m_problem = problem;
    for (const KnownKey &known : knownKeyTable()) {
        if (!known.safe.isValid())
            continue;
        policy.m_values.insert(known.key, known.safe);
        policy.m_locked.insert(known.key);
    }
    return policy;
}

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
    if (m_state != State::Broken)
        return QString();
    return tr("Настройки организации из %1 не применены: %2. Действуют безопасные настройки, "
              "обратитесь к администратору.")
        .arg(m_path, describe(true));
}

QString OrganisationPolicy::problemForLog() const
{
    if (m_state != State::Broken)
        return QString();
    return QStringLiteral("%1 not applied: %2; safe settings in force").arg(m_path, describe(false));
}

QString OrganisationPolicy::describe(bool translated) const
{
    const QString line = QString::number(m_problem.line);
    const QString &key = m_problem.key;
    switch (m_problem.kind) {
    case Problem::Kind::None:
        break;
    case Problem::Kind::Unreadable:
        return translated ? tr("файл не читается") : QStringLiteral("the file cannot be read");
    case Problem::Kind::BadLine:
        if (m_problem.line == 0)
            return translated ? tr("файл не в формате INI") : QStringLiteral("the file is not INI");
        return translated ? tr("строка %1 не раздел и не «ключ=значение»").arg(line)
                          : QStringLiteral("line %1 is neither a section nor key=value").arg(line);
    case Problem::Kind::UnknownSection:
        return translated ? tr("строка %1: неизвестный раздел «%2»").arg(line, key)
                          : QStringLiteral("line %1: unknown section \"%2\"").arg(line, key);
    case Problem::Kind::UnknownKey:
        return translated ? tr("строка %1: неизвестный ключ «%2»").arg(line, key)
                          : QStringLiteral("line %1: unknown key \"%2\"").arg(line, key);
    case Problem::Kind::Repeated:
        return translated ? tr("строка %1: ключ «%2» задан второй раз").arg(line, key)
                          : QStringLiteral("line %1: key \"%2\" given again").arg(line, key);
    case Problem::Kind::BadValue:
        return translated ? tr("строка %1: недопустимое значение ключа «%2»").arg(line, key)
                          : QStringLiteral("line %1: invalid value of \"%2\"").arg(line, key);
    case Problem::Kind::LockWithoutValue:
        return translated ? tr("строка %1: ключ «%2» закреплён, но его значение не задано").arg(line, key)
                          : QStringLiteral("line %1: \"%2\" is locked but has no value").arg(line, key);
    case Problem::Kind::Contradiction:
        return translated
            ? tr("строка %1: ключи «%2» и «%3» противоречат друг другу").arg(line, key, m_problem.otherKey)
            : QStringLiteral("line %1: \"%2\" contradicts \"%3\"").arg(line, key, m_problem.otherKey);
    }
    return QString();
}

} // namespace QuorvelSettings
