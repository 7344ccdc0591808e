/*
 * Lays out one session as a row of labels and keeps the session behind it, so that the row's menu
 * can send out the id to terminate. The constructor builds the labels and the menu, then fills the
 * row through setModel(), which can later put another session into the same row.
 */
#include "SessionView.h"

#include "DateText.h"
#include "TextScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

SessionView::SessionView(QWidget *parent, const SessionItem &item)
    : QWidget(parent)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("SessionItemView"));
    resize(420, 58);
    // The style sheet below selects on this property. Qt does not restyle by itself when a
    // property changes, so whoever sets it must have the row polished again.
    setProperty("selection", false);
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        QStringLiteral("QLabel { color: @text; background: transparent; }"
                       "#SessionItemView[selection=\"true\"] QLabel { color: @onAccent; }")));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(9, 6, 9, 6);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_deviceOs = new QLabel(tr("Девайс"), this);
    m_deviceOs->setObjectName(QStringLiteral("deviceOs"));
    m_ip = new QLabel(QStringLiteral("ip"), this);
    m_ip->setObjectName(QStringLiteral("ip"));
    // The session's entries come from the server: never read as markup.
    m_deviceOs->setTextFormat(Qt::PlainText);
    m_ip->setTextFormat(Qt::PlainText);
    column->addWidget(m_deviceOs);
    column->addWidget(m_ip);
    line->addLayout(column);
    line->addStretch();
    m_lastChange = new QLabel(tr("последнии действия"), this);
    m_lastChange->setObjectName(QStringLiteral("lastChange"));
    m_lastChange->setTextFormat(Qt::PlainText);
    line->addWidget(m_lastChange);

    QAction *deactivate = m_menu->addAction(tr("Деактивировать"));
    // The id is read when the entry is triggered, so after setModel() it is that of the session
    // now shown.
    connect(deactivate, &QAction::triggered, this, [this] { emit terminateSession(m_item.sessionId()); });
    // Comes last because setModel() writes to all three labels.
    setModel(item);
}

void SessionView::setModel(const SessionItem &item)
{
    m_item = item;
    m_deviceOs->setText(item.deviceOS());
    m_ip->setText(item.ip());
    m_lastChange->setText(QuorvelCommon::DateText::dateTime(item.lastChange()));
}

QString SessionView::accessibleSummary() const
{
    QStringList parts;
    for (const QLabel *label : {m_deviceOs, m_ip, m_lastChange}) {
        // Empty labels are left out, so "Linux", "" and "12:30" give "Linux, 12:30" without a
        // stray comma.
        if (!label->text().isEmpty())
            parts << label->text();
    }
    return parts.join(QStringLiteral(", "));
}

#include "moc_SessionView.cpp"
