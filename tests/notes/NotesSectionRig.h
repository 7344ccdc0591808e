#pragma once

#include "DemoOrganisation.h"
#include "DemoVault.h"
#include "Director.h"
#include "NodeModel.h"
#include "NoteSection.h"
#include "NotesRig.h"
#include "TestRunner.h"

#include <QHBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

// alice signed in to the demo organisation with its vault seeded, and the
// Notes section shown in a window of its own (list left, record page right).
struct NotesSectionRig
{
    std::unique_ptr<TestSupport::TestServer> server;
    std::unique_ptr<NotesClient> alice;
    std::unique_ptr<NoteSection> section;
    std::unique_ptr<QWidget> window;

    // QVERIFY inside: the caller's test has failed when this returns early.
    void start()
    {
        QString error;
        server = TestSupport::TestServer::started(TestSupport::DemoOrganisation::fixture(), &error);
        QVERIFY2(server, qPrintable(error));
        QVERIFY(TestSupport::DemoVault::seed(*server, "alice", "alice-demo"));
        alice = std::make_unique<NotesClient>("alice");
        QVERIFY(alice->signIn(*server, "alice", "alice-demo"));
        logic::note::Director::Services services;
        services.contacts = alice->contacts.get();
        services.crypt = alice->crypt.get();
        services.manager = alice->gate.get();
        section = std::make_unique<NoteSection>(services);
        const IAppSectionHandler::Data data = section->load();
        window = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        data.leftWidget->setFixedWidth(320);
        layout->addWidget(data.leftWidget);
        layout->addWidget(data.rightWidget, 1);
        window->resize(900, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        section->setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList {"Работа", "Список дел"}), QuorvelTest::kEventWait);
    }

    void stop()
    {
        window.reset();
        section.reset();
        alice.reset();
        server.reset();
    }

    // The names of the rows of the folder on show.
    QStringList rows() const
    {
        QStringList names;
        logic::note::NodeModel *model = section->director()->nodeModel();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->data(model->index(row, 0), logic::note::NodeModel::NameRole).toString();
        return names;
    }
};
