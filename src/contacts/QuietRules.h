#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class ContactList;
class ZKBaseChat;

// What the person asked to be quiet: conversations muted (no sound, no
// notification, no announcement, not in the tray's count; their rows keep a
// greyed badge) and "Не беспокоить" for the whole client. Each holds for an
// hour, eight hours or until turned off; a rule whose time is over is
// forgotten.
//
// The rules are the signed-in account's: the owner hands them in and keeps
// them (setStore()), as a list of texts "chat:100=<end>", "user:2=<end>" and
// "all=<end>" (end: milliseconds since the epoch in UTC, 0 for "until turned
// off"). Conversations are named by kind and id, never by a record pointer.
class QuietRules : public QObject
{
    Q_OBJECT

public:
    enum class Span { Hour, EightHours, UntilOff };
    Q_ENUM(Span)

    explicit QuietRules(QObject *parent = nullptr);

    // Reads the account's rules with load and hands every change to save;
    // null functions: nothing is kept (signed out).
    void setStore(std::function<QStringList()> load, std::function<void(const QStringList &)> save);
    // Test seam; the default is the system clock. Rules over by the new
    // clock's time end at once.
    void setClock(std::function<QDateTime()> now);

    // The conversation's name in the rules: "chat:<id>" or "user:<id>".
    static QString keyOf(const ZKBaseChat *record);

    void mute(const ZKBaseChat *record, Span span);
    void unmute(const ZKBaseChat *record);
    bool isMuted(const ZKBaseChat *record) const;
    // When the mute ends; a null time while muted until turned on, or when not muted.
    QDateTime mutedUntil(const ZKBaseChat *record) const;

    void startDoNotDisturb(Span span);
    void endDoNotDisturb();
    bool doNotDisturb() const;
    QDateTime doNotDisturbUntil() const;

    // Nothing of the conversation may sound or show: muted, or do not disturb.
    bool silences(const ZKBaseChat *record) const;
    // A mention of the person comes through a conversation's mute, never
    // through "Не беспокоить".
    bool silencesMentions() const { return doNotDisturb(); }
    // Of total unread messages, those the tray counts: without the unread
    // messages of muted conversations of the store, save those that mention
    // the user; none under "Не беспокоить".
    int audibleUnread(int total, const ContactList &store) const;

Q_SIGNALS:
    // A rule came, went or ran out.
    void changed();

private:
    bool holds(const QString &key) const;
    void set(const QString &key, Span span);
    void drop(const QString &key);
    // Forgets rules whose time is over and arms the timer for the next end.
    void expire();
    // expire(), and tells of the rules that ended.
    void expireAndTell();
    void save();
    QDateTime now() const;

    // End time by key; an invalid time: until turned off.
    QHash<QString, QDateTime> m_rules;
    std::function<QStringList()> m_load;
    std::function<void(const QStringList &)> m_save;
    std::function<QDateTime()> m_now;
    QTimer m_expiry;
};
