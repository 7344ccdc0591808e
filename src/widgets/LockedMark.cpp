/*
 * A caption label that starts hidden and whose visibility follows the latest lock() call, which
 * can also disable the controls passed to it.
 */
#include "LockedMark.h"

#include "TextScale.h"

LockedMark::LockedMark(QWidget *parent)
    : QLabel(caption(), parent)
{
    setObjectName(QStringLiteral("lockedMark"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // Secondary text, at 4.5:1 or more on every page of every scheme.
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        QStringLiteral("QLabel#lockedMark { color: @textMuted; font-style: italic; }")));
    hide();
}

QString LockedMark::caption()
{
    return tr("задано вашей организацией");
}

void LockedMark::lock(std::initializer_list<QWidget *> controls, bool locked)
{
    // Unlocking after an earlier lock neither enables the controls again nor clears their
    // descriptions.
    setVisible(locked);
    if (!locked)
        return;
    for (QWidget *control : controls) {
        control->setEnabled(false);
        control->setAccessibleDescription(caption());
    }
}

#include "moc_LockedMark.cpp"
