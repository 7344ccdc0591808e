#pragma once

#include <QCoreApplication>

#include <functional>

class QMenu;
class QuietRules;
class ZKBaseChat;

// A conversation's menu entries for its mute: "Отключить уведомления" with
// how long ("На 1 час", "На 8 часов", "Пока не включу"), or "Включить
// уведомления" while muted. The list's row menu and the pane's own menu
// offer the same.
class QuietMenuEntries
{
    Q_DECLARE_TR_FUNCTIONS(QuietMenuEntries)

public:
    // record: the conversation, asked again when an entry is chosen (a
    // reload may have replaced it; null: nothing happens).
    static void add(QMenu *menu, QuietRules *rules, const std::function<ZKBaseChat *()> &record);
};
