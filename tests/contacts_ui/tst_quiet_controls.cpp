// The places where quiet is set besides the list's menu: a chat's mute on
// its information page, and "Не беспокоить" on the security page. Each sets
// the account's rules and shows what they hold, whoever set them.

#include "DoNotDisturbBox.h"
#include "MuteControl.h"
#include "QuietMenuEntries.h"
#include "QuietRules.h"
#include "TestRunner.h"
#include "ZK_Chat.h"

#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class TestQuietControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chatMuteOnItsPage()
    {
        QuietRules rules;
        ZK_Chat chat(QJsonObject {{"id", 100}, {"name", "Команда"}});
        MuteControl control(&rules, &chat);
        QCOMPARE(control.button()->text(), QStringLiteral("Отключить уведомления"));
        QCOMPARE(control.button()->menu(), control.spans());
        QVERIFY(control.state()->isHidden());

        control.spans()->actions().at(0)->trigger();
        QVERIFY(rules.isMuted(&chat));
        QCOMPARE(control.button()->text(), QStringLiteral("Включить уведомления"));
        QVERIFY(!control.button()->menu());
        QVERIFY(control.state()->text().startsWith(QStringLiteral("Уведомления отключены до ")));

        control.button()->click();
        QVERIFY(!rules.isMuted(&chat));
        QCOMPARE(control.button()->text(), QStringLiteral("Отключить уведомления"));

        // Muted elsewhere (the list's menu): the page follows.
        rules.mute(&chat, QuietRules::Span::UntilOff);
        QCOMPARE(control.state()->text(), QStringLiteral("Уведомления отключены, пока не включите"));
    }

    // The pane's own menu: the same entries; a record gone meanwhile changes nothing.
    void menuEntriesOfAPane()
    {
        QuietRules rules;
        auto chat = std::make_unique<ZK_Chat>(QJsonObject {{"id", 100}, {"name", "Команда"}});
        QPointer<ZK_Chat> guarded(chat.get());
        QMenu menu;
        QuietMenuEntries::add(&menu, &rules, [guarded] { return guarded.data(); });
        QCOMPARE(menu.actions().size(), 1);
        QMenu *spans = menu.actions().first()->menu();
        QVERIFY(spans);
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("Отключить уведомления"));
        spans->actions().at(2)->trigger();
        QVERIFY(rules.isMuted(chat.get()));
        QVERIFY(!rules.mutedUntil(chat.get()).isValid());

        QMenu again;
        QuietMenuEntries::add(&again, &rules, [guarded] { return guarded.data(); });
        QCOMPARE(again.actions().first()->text(), QStringLiteral("Включить уведомления"));
        chat.reset();
        again.actions().first()->trigger(); // the chat is gone: nothing to do, no crash
        QMenu none;
        QuietMenuEntries::add(&none, &rules, [guarded] { return guarded.data(); });
        QVERIFY(none.actions().isEmpty());
    }

    void doNotDisturbOnTheSecurityPage()
    {
        QuietRules rules;
        DoNotDisturbBox box(&rules);
        QVERIFY(box.button(DoNotDisturbBox::Off)->isChecked());
        box.button(DoNotDisturbBox::EightHours)->click();
        QVERIFY(rules.doNotDisturb());
        const qint64 left = QDateTime::currentDateTimeUtc().secsTo(rules.doNotDisturbUntil());
        QVERIFY(left > 8 * 3600 - 60 && left <= 8 * 3600);
        QVERIFY(box.untilLabel()->text().startsWith(QStringLiteral("До ")));

        // Turned off from the tray: the page says so.
        rules.endDoNotDisturb();
        QVERIFY(box.button(DoNotDisturbBox::Off)->isChecked());
        QVERIFY(box.untilLabel()->isHidden());
        rules.startDoNotDisturb(QuietRules::Span::UntilOff);
        QVERIFY(box.button(DoNotDisturbBox::UntilOff)->isChecked());
    }
};

QUORVEL_TEST_MAIN(TestQuietControls)
#include "tst_quiet_controls.moc"
