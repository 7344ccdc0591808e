// The search index switch under the organisation's policy ("search/indexEnabled"
// in its file): a preset is where the user starts, a lock is what holds. A
// locked-off index is never made, whatever the user or a caller asks, and
// Settings shows the switch as set by the organisation.

#include "ApplicationEngineFixture.h"
#include "IndexWorker.h"
#include "LockedMark.h"
#include "MessageSearch.h"
#include "MessageSearchBox.h"
#include "OrganisationPolicy.h"
#include "Parameters.h"
#include "SearchSettings.h"
#include "Settings.h"
#include "TestRunner.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using QuorvelSettings::OrganisationPolicy;
using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;

class TestSearchPolicy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Parameters> m_parameters;

    std::unique_ptr<Settings> storeUnder(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("policy.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        file.write(content);
        file.close();
        auto store = std::make_unique<Settings>(m_parameters.get(), OrganisationPolicy::readFile(path));
        store->clear();
        return store;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_parameters = std::make_unique<Parameters>(m_dir.filePath(QStringLiteral("no-update")));
        m_parameters->setId(7);
    }

    void valueInForce_data()
    {
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<QVariant>("users"); // invalid: the user never chose
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("locked");
        QTest::newRow("no policy, never chosen: on") << QByteArray() << QVariant() << true << false;
        QTest::newRow("no policy, chosen off") << QByteArray() << QVariant(false) << false << false;
        QTest::newRow("preset off, never chosen")
            << QByteArray("[search]\nindexEnabled=false\n") << QVariant() << false << false;
        QTest::newRow("preset off, chosen on")
            << QByteArray("[search]\nindexEnabled=false\n") << QVariant(true) << true << false;
        QTest::newRow("locked off, chosen on")
            << QByteArray("[search]\nindexEnabled=false\n[Locked]\nkeys=search/indexEnabled\n")
            << QVariant(true) << false << true;
        QTest::newRow("locked on, chosen off")
            << QByteArray("[search]\nindexEnabled=true\n[Locked]\nkeys=search/indexEnabled\n")
            << QVariant(false) << true << true;
    }
    void valueInForce()
    {
        QCOMPARE(SearchSettings::kIndexEnabledKey, OrganisationPolicy::kSearchIndexEnabled);
        QFETCH(QByteArray, policy);
        QFETCH(QVariant, users);
        QFETCH(bool, enabled);
        QFETCH(bool, locked);
        auto store = storeUnder(policy);
        QVERIFY(store);
        if (users.isValid())
            store->setValue(SearchSettings::kIndexEnabledKey, users);
        QCOMPARE(SearchSettings::indexEnabled(*store), enabled);
        QCOMPARE(SearchSettings::indexLocked(*store), locked);
        // A lock holds against the user's change too.
        QCOMPARE(SearchSettings::setIndexEnabled(*store, !enabled), !locked);
        QCOMPARE(SearchSettings::indexEnabled(*store), locked ? enabled : !enabled);
    }

    // Locked off: no index at sign-in nor when asked for, and the switch in
    // Settings is shown as the organisation's, not to be changed.
    void lockedOffMakesNoIndex()
    {
        ApplicationEngineFixture application;
        auto store = storeUnder("[search]\nindexEnabled=false\n[Locked]\nkeys=search/indexEnabled\n");
        QVERIFY(store);
        MessageSearch::Services services;
        services.settings = store.get();
        services.parameters = m_parameters.get();
        MessageSearch search(services);
        QCOMPARE(search.state(), MessageSearch::State::Off);
        QVERIFY(search.indexLocked());
        search.setIndexEnabled(true);
        search.rebuild();
        QCOMPARE(search.state(), MessageSearch::State::Off);
        QVERIFY(!QFile::exists(IndexWorker::indexPath(search.folder())));

        MessageSearchBox box(&search);
        QVERIFY(!box.keepIndex()->isChecked());
        QVERIFY(!box.keepIndex()->isEnabled());
        QVERIFY(!box.lockedMark()->isHidden());
        QCOMPARE(box.keepIndex()->accessibleDescription(), LockedMark::caption());
        QVERIFY(!box.rebuildButton()->isEnabled());
        // With QUORVEL_GRAB_DIR set, the group as it looks is kept there to be looked at.
        const QString folder = qEnvironmentVariable("QUORVEL_GRAB_DIR");
        if (!folder.isEmpty()) {
            box.resize(640, box.sizeHint().height());
            QVERIFY(box.grab().save(QDir(folder).filePath(QStringLiteral("search-settings-locked.png"))));
        }
    }
};

QUORVEL_TEST_MAIN(TestSearchPolicy)
#include "tst_search_policy.moc"
