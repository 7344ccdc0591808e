#pragma once

#include <QCoreApplication>
#include <QString>

class QDateTime;
class QModelIndex;

// What assistive tools say of a row of the contact-list panel, which its
// delegate paints: the name with the row's states (presence, unread count,
// a group's folding), and the second line as the row shows it.
class ContactRowSpeech
{
    Q_DECLARE_TR_FUNCTIONS(ContactRowSpeech)

public:
    static QString name(const QModelIndex &index);
    // The time of a found message as its row shows it: the time today, the
    // day and time this year, the date before.
    static QString messageTime(const QDateTime &time);
    // loginsHidden: the organisation hides logins (a contact's second line is not shown).
    static QString secondLine(const QModelIndex &index, bool loginsHidden);
};
