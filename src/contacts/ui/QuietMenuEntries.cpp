/*
 * Adds to a menu either one entry that unmutes or a submenu of three spans that mute, whichever
 * fits the conversation's state when the menu is built. Each entry goes through one helper, which
 * hands the conversation to the rules if both still exist.
 */
#include "QuietMenuEntries.h"

#include "QuietRules.h"
#include "ZKBaseChat.h"

#include <QMenu>
#include <QPointer>

void QuietMenuEntries::add(QMenu *menu, QuietRules *rules, const std::function<ZKBaseChat *()> &record)
{
    const ZKBaseChat *now = record ? record() : nullptr;
    if (!menu || !rules || !now)
        return;
    const QPointer<QuietRules> guarded(rules);
    // The entries outlive this call, so the helper keeps a weak pointer to the rules and its own
    // copy of the record function, not the caller's reference.
    const auto apply = [guarded, record](const std::function<void(QuietRules *, ZKBaseChat *)> &change) {
        ZKBaseChat *current = record();
        if (guarded && current)
            change(guarded, current);
    };
    if (rules->isMuted(now)) {
        QAction *on = menu->addAction(tr("Включить уведомления"));
        QObject::connect(on, &QAction::triggered, on, [apply] {
            apply([](QuietRules *quiet, ZKBaseChat *chat) { quiet->unmute(chat); });
        });
        return;
    }
    // Parented to the menu, because addMenu() does not take ownership.
    auto *mute = new QMenu(tr("Отключить уведомления"), menu);
    mute->setObjectName(QStringLiteral("mute_menu"));
    const auto offer = [mute, apply](const QString &text, QuietRules::Span span) {
        QAction *action = mute->addAction(text);
        QObject::connect(action, &QAction::triggered, action, [apply, span] {
            apply([span](QuietRules *quiet, ZKBaseChat *chat) { quiet->mute(chat, span); });
        });
    };
    offer(tr("На 1 час"), QuietRules::Span::Hour);
    offer(tr("На 8 часов"), QuietRules::Span::EightHours);
    offer(tr("Пока не включу"), QuietRules::Span::UntilOff);
    menu->addMenu(mute);
}
