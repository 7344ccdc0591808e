#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

namespace QuorvelSettings {

// What an organisation presets and locks for every user of a machine: INI
// files in /etc, written by the administrator (docs/PACKAGING.md): the policy
// file, then the drop-ins "policy.d/*.conf" beside it in name order. Their
// keys are the names of the settings keys ("[search]" "indexEnabled=" is the
// key "search/indexEnabled"). A key given is a preset (the value a user starts
// with); a key named in "[Locked]" "keys=" is locked (the value in force,
// which the user cannot change). A later file's value of a key wins; locks
// add up.
//
// A bad line fails only its own key: that key takes its safe value and is
// locked (a key with no safe value is left to the user), every good line
// applies. A line whose key cannot be told (a stray line, an unknown key or
// section, a misspelt lock) and a file that cannot be read might have meant
// any key: the keys with a safety side that no good line gives are then
// locked at their safe values. problems() says what was refused and where.
//
// A value type: read once at start and handed to the settings store.
class OrganisationPolicy
{
    Q_DECLARE_TR_FUNCTIONS(OrganisationPolicy)

public:
    enum class State { None, Applied, Broken };

    // A line or file that was refused.
    struct Problem
    {
        enum class Kind {
            None,
            Unreadable,
            NotAFile,
            TooLarge,
            BadLine,
            UnknownSection,
            UnknownKey,
            Repeated,
            BadValue,
            LockWithoutValue,
            Contradiction
        };
        Kind kind = Kind::None;
        QString file;
        int line = 0;
        QString key;
        QString otherKey;
    };

    // Where a value or a lock came from.
    struct Source
    {
        QString file;
        int line = 0;
    };

    // Keys of features that read the policy but are not settings of this
    // store: the message search index, the key hand-over and the change of a
    // weak password at sign-in (the password minimum: PasswordStrength).
    static const QString kSearchIndexEnabled;
    static const QString kRequireVerifiedKeys;
    static const QString kPasswordChangeRequired;
    // The auto-lock time a broken policy allows at most.
    static constexpr int kSafeCollapseTimeoutSeconds = 300;
    static constexpr int kMinCollapseTimeoutSeconds = 5;
    static constexpr int kMaxCollapseTimeoutSeconds = 86400;
    // A policy is a few lines; anything much larger is not one.
    static constexpr qint64 kMaxFileSize = 64 * 1024;

    // No policy: nothing preset, nothing locked.
    OrganisationPolicy() = default;

    // The file of this build (QUORVEL_POLICY_FILE), fixed at compile time.
    static QString systemFile();
    // The drop-ins of a policy file: "policy.d/*.conf" beside it, in name order.
    static QStringList dropInsOf(const QString &path);
    // Reads the policy file at path and its drop-ins.
    static OrganisationPolicy readSystem(const QString &path);
    // Reads the file at path alone: no file gives no policy.
    static OrganisationPolicy readFile(const QString &path);
    // Reads the files in this order; those that are not there are skipped.
    static OrganisationPolicy readFiles(const QStringList &paths);
    // Every key the files may give, in the order of the documentation.
    static QStringList knownKeys();

    State state() const { return m_state; }
    // The first file (the policy file).
    QString path() const { return m_path; }
    // The files that were there, in the order read.
    QStringList filesRead() const { return m_filesRead; }
    // What was refused, in the order found; the first one.
    const QList<Problem> &problems() const { return m_problems; }
    Problem problem() const { return m_problems.isEmpty() ? Problem() : m_problems.first(); }
    // One sentence for the user in the interface language, naming the file
    // and the first reason; empty unless something was refused.
    QString problemText() const;
    // The same in English for the log, one line per problem.
    QString problemForLog() const;
    // One problem, in English: "FILE:LINE: reason".
    static QString describeForLog(const Problem &problem);

    // A value is given for the key (locked or not).
    bool presets(const QString &key) const { return m_values.contains(key); }
    bool locks(const QString &key) const { return m_locked.contains(key); }
    // The key holds its safe value because of a problem.
    bool isSafeFallback(const QString &key) const { return m_fallback.contains(key); }
    // Where the key's value came from (no file for a safe value or a derived one).
    Source sourceOf(const QString &key) const { return m_sources.value(key); }
    // The value given: bool, int (seconds), double, QString or QStringList; invalid when none is.
    QVariant value(const QString &key) const { return m_values.value(key); }
    // The value as a policy file writes it.
    QString valueText(const QString &key) const;

    // The value in force of a setting whose stored value is stored (invalid
    // when the user has none) and whose built-in default is builtIn: the
    // locked value, else the user's, else the preset, else the built-in one.
    QVariant inForce(const QString &key, const QVariant &stored, const QVariant &builtIn) const;

private:
    QString describe(const Problem &problem) const;

    State m_state = State::None;
    QString m_path;
    QStringList m_filesRead;
    QList<Problem> m_problems;
    QHash<QString, QVariant> m_values;
    QHash<QString, Source> m_sources;
    QSet<QString> m_locked;
    QSet<QString> m_fallback;
};

} // namespace QuorvelSettings
