#include "ScrollingBody.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QString>

namespace SettingsPages {

QWidget *addScrollingBody(QWidget *page, QBoxLayout *outer, const QString &name)
{
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(name + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own: focus moving through the fields scrolls it.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The page paints the background; the scrolling parts stay clear.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget#%1 "
                       "{ background: transparent; }")
            .arg(name));
    auto *body = new QWidget;
    body->setObjectName(name);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return body;
}

} // namespace SettingsPages
