// Over the real wire, in the demo's 3,000-message group chat: opening a
// message the Chats search found loads page after page back to it. A screen
// reader hears what a person can follow meanwhile (a few events, the scroll
// bar's value at most a few times a second), then the message itself.

#include "AccessibleEventPacer.h"
#include "AccessibleEvents.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "DemoHistory.h"
#include "FoundMessageMark.h"
#include "HistoryCursor.h"
#include "SearchWireRig.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMetaEnum>
#include <QScrollBar>
#include <QtTest>

using namespace TestSupport;

namespace {

struct Timed
{
    qint64 at;
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    QString className;
};

QList<Timed> g_heard;
QElapsedTimer g_clock;

void hear(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    QObject *object = event->object();
    g_heard.append({g_clock.elapsed(), event->type(), iface ? iface->role() : QAccessible::NoRole,
                    iface ? iface->text(QAccessible::Name) : QString(),
                    object ? QString::fromLatin1(object->metaObject()->className()) : QString()});
}

QString summary(const QList<Timed> &events)
{
    QMap<QString, int> counts;
    const QMetaEnum types = QMetaEnum::fromType<QAccessible::Event>();
    for (const Timed &event : events)
        ++counts[QStringLiteral("%1 %2").arg(QString::fromLatin1(types.valueToKey(event.type)),
                                             event.className)];
    QStringList lines;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        lines << QStringLiteral("%1 × %2").arg(it.value()).arg(it.key());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestHitOpeningQuiet : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationEngineFixture> m_application;
    SearchWireRig m_rig;

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(3);
        m_application = std::make_unique<ApplicationEngineFixture>();
        AccessibilityAudit::activate();
    }
    void cleanupTestCase()
    {
        m_rig.stop();
        m_application.reset();
    }

    // The month-old decision opened from the Chats search: under 50 events
    // from Enter until the history holds still, no more than a few scroll
    // bar values a second, and the message itself told focused.
    void openingAHitIsNotAFlood()
    {
        QString error;
        QVERIFY2(m_rig.startServer(&error), qPrintable(error));
        QVERIFY(DemoHistory::seed(*m_rig.server, SearchWireRig::kChat, QStringLiteral("alice"),
                                  QStringLiteral("carol")));
        QVERIFY(m_rig.signInAlice());
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.walked(), 120000);
        const int decisionId = m_rig.find(DemoHistory::decisionWords()).hits.value(0).message.messageId;
        QVERIFY(decisionId > 0);

        // What the process set-up does: the bridge's handler, the pacer before it.
        QAccessible::installUpdateHandler(hear);
        AccessibleEventPacer::install();
        g_heard.clear();
        g_clock.start();
        m_rig.openHit(DemoHistory::decisionWords());
        g_heard.clear();
        g_clock.restart();

        QTRY_VERIFY(m_rig.chatPane());
        ChatWidget *pane = m_rig.chatPane();
        QTRY_VERIFY_WITH_TIMEOUT(FoundMessageMark::of(pane->view()), 60000);
        HistoryCursor *cursor = pane->view()->cursor();
        QTRY_COMPARE(cursor->current(), pane->model()->record(decisionId));
        QTRY_VERIFY(!pane->model()->isLoading());
        // What comes after the last page settles (a paced value, the mark's fading).
        QTest::qWait(1500);
        const QList<Timed> heard = g_heard;
        QAccessible::installUpdateHandler(nullptr);
        AccessibleEventPacer::uninstall();

        const QString what = summary(heard);
        qInfo().noquote() << heard.size() << "events told:\n" << what;
        QVERIFY2(heard.size() < 50, qPrintable(QStringLiteral("%1 events:\n%2").arg(heard.size()).arg(what)));
        // The scroll bar's value at most twice in any second.
        QList<qint64> values;
        for (const Timed &event : heard)
            if (event.type == QAccessible::ValueChanged)
                values << event.at;
        for (int i = 2; i < values.size(); ++i)
            QVERIFY2(values.at(i) - values.at(i - 2) >= 1000, qPrintable(what));
        // The message opened is told focused, with its text.
        bool told = false;
        for (const Timed &event : heard)
            told = told
                || (event.type == QAccessible::Focus && event.role == QAccessible::ListItem
                    && event.name.contains(QStringLiteral("Решили на встрече")));
        QVERIFY2(told, qPrintable(what));
    }
};

QUORVEL_TEST_MAIN(TestHitOpeningQuiet)

#include "tst_hit_opening_quiet.moc"
