/*
 * Shows one conversation's mute as a button with a line of text beside it, and changes it through
 * the shared rules. Menu entries and clicks only call the rules; the button, its menu and the text
 * are redrawn by follow(), which runs once at construction and then on each change signal from the
 * rules. The rules and the conversation are held by weak pointers, so each use checks them first.
 */
#include "MuteControl.h"

#include "Announcer.h"
#include "KitStyle.h"
#include "QuietRules.h"
#include "TextScale.h"
#include "ZKBaseChat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>

MuteControl::MuteControl(QuietRules *rules, ZKBaseChat *record, QWidget *parent)
    : QWidget(parent)
    , m_rules(rules)
    , m_record(record)
    , m_button(new QPushButton(this))
    , m_state(new QLabel(this))
    , m_spans(new QMenu(this))
{
    setObjectName(QStringLiteral("muteControl"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    m_button->setObjectName(QStringLiteral("muteButton"));
    m_state->setObjectName(QStringLiteral("muteState"));
    m_state->setTextFormat(Qt::PlainText);
    m_state->setWordWrap(true);
    row->addWidget(m_button);
    row->addWidget(m_state, 1);
    // Room at the right for the arrow of the button's menu.
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        KitStyle::framedButtonRules(QStringLiteral("QPushButton#muteButton"))
        + QStringLiteral("QPushButton#muteButton { padding-right: 24px; }"
                         "QPushButton#muteButton:focus { padding-right: 23px; }")));
    // The text announced is read from the label after mute() returns, so it is the new one only if
    // the rules' signal has already run follow() by then.
    const auto offer = [this](const QString &text, QuietRules::Span span) {
        QAction *action = m_spans->addAction(text);
        connect(action, &QAction::triggered, this, [this, span] {
            if (!m_rules || !m_record)
                return;
            m_rules->mute(m_record, span);
            Announcer::announce(this, m_state->text());
        });
    };
    offer(tr("На 1 час"), QuietRules::Span::Hour);
    offer(tr("На 8 часов"), QuietRules::Span::EightHours);
    offer(tr("Пока не включу"), QuietRules::Span::UntilOff);
    // Acts only while muted. Otherwise the button carries the menu, and choosing a span there does
    // the work.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_rules && m_record && m_rules->isMuted(m_record)) {
            m_rules->unmute(m_record);
            Announcer::announce(this, tr("Уведомления включены"));
        }
    });
    if (rules)
        connect(rules, &QuietRules::changed, this, &MuteControl::follow);
    follow();
}

void MuteControl::follow()
{
    const bool muted = m_rules && m_record && m_rules->isMuted(m_record);
    m_button->setText(muted ? tr("Включить уведомления") : tr("Отключить уведомления"));
    // Not muted, the button opens the choice of how long.
    m_button->setMenu(muted ? nullptr : m_spans);
    // muted implies that both pointers are set, so the rules are asked for an end time only then.
    // An invalid time means a mute without an end; a valid one is shown as local time of day.
    const QDateTime until = muted ? m_rules->mutedUntil(m_record) : QDateTime();
    if (!muted)
        m_state->clear();
    else if (until.isValid())
        m_state->setText(tr("Уведомления отключены до %1")
                             .arg(QLocale().toString(until.toLocalTime().time(), QLocale::ShortFormat)));
    else
        m_state->setText(tr("Уведомления отключены, пока не включите"));
    m_state->setVisible(muted);
}
