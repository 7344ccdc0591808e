#include "ContactList.h"
#include "FilesSection.h"
#include "FilesWidget.h"
#include "SelectFileTypeWidget.h"
#include "TestRunner.h"
#include "WSClient.h"

#include <QPushButton>
#include <QtTest>

// The Files section wires its selector and page to the server link: every
// change of kind asks for the list again, a click on the checked kind does not.
class TestFilesSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typeSwitchesAskForTheList()
    {
        ContactList store;
        WSClient link(nullptr, nullptr, nullptr, &store);
        QStringList frames;
        link.setFrameSink([&frames](const QString &frame) { frames.append(frame); });
        auto listRequests
            = [&frames] { return frames.filter(QRegularExpression(QStringLiteral("^listFiles="))).size(); };
        FilesSection section(&link);
        QCOMPARE(listRequests(), 1);
        QCOMPARE(section.page()->currentType(), FileSystem::Favorites);

        SelectFileTypeWidget *selector = section.selector();
        QTest::mouseClick(selector->button(FileSystem::Favorites), Qt::LeftButton);
        QCOMPARE(listRequests(), 1);
        QTest::mouseClick(selector->button(FileSystem::Incomings), Qt::LeftButton);
        QCOMPARE(section.page()->currentType(), FileSystem::Incomings);
        QCOMPARE(section.page()->headerText(), QStringLiteral("Полученные"));
        QTest::mouseClick(selector->button(FileSystem::Favorites), Qt::LeftButton);
        QCOMPARE(listRequests(), 3);
        QCOMPARE(section.page()->currentType(), FileSystem::Favorites);
    }
};

QUORVEL_TEST_MAIN(TestFilesSection)
#include "tst_files_section.moc"
