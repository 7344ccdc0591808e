#include "ContactList.h"
#include "FilesSection.h"
#include "FilesWidget.h"
#include "SelectFileTypeWidget.h"
#include "TestRunner.h"
#include "WSClient.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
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

    // Guards against the page, while another section is shown, taking the
    // keyboard into its hidden search field when its list changes (as it
    // does at sign-in): keys went nowhere visible and a screen reader said
    // "File name..."; shown, the page still puts the keyboard in its search.
    void aHiddenPageLeavesTheFocusWhereItIs_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("hidden") << false;
        QTest::newRow("shown") << true;
    }

    void aHiddenPageLeavesTheFocusWhereItIs()
    {
        QFETCH(bool, shown);
        ContactList store;
        WSClient link(nullptr, nullptr, nullptr, &store);
        link.setFrameSink([](const QString &) {});
        FilesSection section(&link);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        layout->addWidget(section.page());
        section.page()->setVisible(shown);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        elsewhere->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(elsewhere->hasFocus());
        QTest::mouseClick(section.selector()->button(FileSystem::Incomings), Qt::LeftButton);
        QCOMPARE(section.page()->currentType(), FileSystem::Incomings);
        QTRY_VERIFY(!QApplication::focusWidget() || QApplication::focusWidget()->isVisible());
        if (shown)
            QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Имя файла..."));
        else
            QCOMPARE(QApplication::focusWidget(), elsewhere);
    }
};

QUORVEL_TEST_MAIN(TestFilesSection)
#include "tst_files_section.moc"
