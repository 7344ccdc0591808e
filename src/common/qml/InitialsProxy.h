#pragma once

#include <QObject>
#include <QString>

// QML's "Initials" singleton: the pages cut the initials of a name with the
// same whole characters as the widgets (QuorvelCommon::Initials).
class InitialsProxy : public QObject
{
    Q_OBJECT

public:
    explicit InitialsProxy(QObject *parent = nullptr);

    // The first count characters of text, grapheme clusters kept whole.
    Q_INVOKABLE QString leading(const QString &text, int count) const;
};
