#pragma once

#include <QCoreApplication>
#include <QString>

class ContactKeys;
class QLabel;
class QWidget;

// The mark of a contact's key wherever the contact is shown (list rows, the
// dialog header, member lists): verified, or a change the user has to see.
class KeyMark
{
    Q_DECLARE_TR_FUNCTIONS(KeyMark)

public:
    enum Mark { None = 0, Verified = 1, Changed = 2 };

    // A change to see wins over verification; no keys, no mark.
    static Mark of(const ContactKeys *keys, int userId);
    // The picture of a mark (empty for None).
    static QString picture(Mark mark);
    // What a screen reader says of it (empty for None).
    static QString spoken(Mark mark);
    // A small label showing a mark, named for screen readers; hidden for None.
    static QLabel *label(QWidget *parent);
    static void show(QLabel *label, Mark mark);
};
