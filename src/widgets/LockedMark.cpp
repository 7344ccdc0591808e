#include "LockedMark.h"

LockedMark::LockedMark(QWidget *parent)
    : QLabel(caption(), parent)
{
    setObjectName(QStringLiteral("lockedMark"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // Grey on white at 5.7:1, in every page's style.
    setStyleSheet(QStringLiteral("QLabel#lockedMark { color: #666666; font-style: italic; }"));
    hide();
}

QString LockedMark::caption()
{
    return tr("задано вашей организацией");
}

void LockedMark::lock(std::initializer_list<QWidget *> controls, bool locked)
{
    setVisible(locked);
    if (!locked)
        return;
    for (QWidget *control : controls) {
        control->setEnabled(false);
        control->setAccessibleDescription(caption());
    }
}

#include "moc_LockedMark.cpp"
