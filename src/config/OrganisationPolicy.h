#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

namespace QuorvelSettings {

// What an organisation presets and locks for every user of a machine: one
// INI file in /etc, written by the administrator (docs/PACKAGING.md). Its keys
// are the names of the settings keys ("[search]" "indexEnabled=" is the key
// "search/indexEnabled"). A key given is a preset (the value a
// user starts with); a key named in "[Locked]" "keys=" is locked (the value in
// force, which the user cannot change).
//
// The file is applied whole or not at all. When it is there but cannot be
// used whole (unreadable, a stray line, an unknown key, a value of the wrong
// kind, a lock without a value, a contradiction), the safe policy takes its
// place: the settings with a safety side are locked at their safe values, the
// rest is left to the user, and problemText() says why.
//
// A value type: read once at start and handed to the settings store.
class OrganisationPolicy
{
    Q_DECLARE_TR_FUNCTIONS(OrganisationPolicy)

public:
    enum class State { None, Applied, Broken };

    // Why a file that is there was not applied.
    struct Problem
    {
        enum class Kind {
            None,
            Unreadable,
            BadLine,
            UnknownSection,
            UnknownKey,
            Repeated,
            BadValue,
            LockWithoutValue,
            Contradiction
        };
        Kind kind = Kind::None;
        int line = 0;
        QString key;
        QString otherKey;
    };

    // Keys of features that read the policy but are not settings of this
    // store: the message search index, the key hand-over and passwords.
    static const QString kSearchIndexEnabled;
    static const QString kRequireVerifiedKeys;
    // A password below the minimum must be changed before anything else.
    static const QString kPasswordChangeRequired;
    // The auto-lock time a broken policy allows at most.
    static constexpr int kSafeCollapseTimeoutSeconds = 300;
    static constexpr int kMinCollapseTimeoutSeconds = 5;
    static constexpr int kMaxCollapseTimeoutSeconds = 86400;

    // No policy: nothing preset, nothing locked.
    OrganisationPolicy() = default;

    // The file of this build (QUORVEL_POLICY_FILE), fixed at compile time.
    static QString systemFile();
    // Reads the file at path: no file gives no policy; a file that cannot be
    // applied whole gives the safe policy with its problem.
    static OrganisationPolicy readFile(const QString &path);
    // The policy in force when the file at path could not be applied.
    static OrganisationPolicy safe(const QString &path, const Problem &problem);
    // Every key the file may give, in the order of the documentation.
    static QStringList knownKeys();

    State state() const { return m_state; }
    QString path() const { return m_path; }
    const Problem &problem() const { return m_problem; }
    // One sentence for the user in the interface language, naming the file
    // and the reason; empty unless the policy is broken.
    QString problemText() const;
    // The same in English for the log.
    QString problemForLog() const;

    // A value is given for the key (locked or not).
    bool presets(const QString &key) const { return m_values.contains(key); }
    bool locks(const QString &key) const { return m_locked.contains(key); }
    // The value given: bool, int (seconds), double, QString or QStringList; invalid when none is.
    QVariant value(const QString &key) const { return m_values.value(key); }

    // The value in force of a setting whose stored value is stored (invalid
    // when the user has none) and whose built-in default is builtIn: the
    // locked value, else the user's, else the preset, else the built-in one.
    QVariant inForce(const QString &key, const QVariant &stored, const QVariant &builtIn) const;

private:
    QString describe(bool translated) const;

    State m_state = State::None;
    QString m_path;
    Problem m_problem;
    QHash<QString, QVariant> m_values;
    QSet<QString> m_locked;
};

} // namespace QuorvelSettings
