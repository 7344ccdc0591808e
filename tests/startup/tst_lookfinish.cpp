// What a new user sees first: server dialogs in the sign-in pages' look and
// a connection banner whose long text wraps at words instead of being cut.

#include "../shell_signin/SignInTestSupport.h"
#include "ConnectionAlertWidget.h"
#include "ServerEditor.h"
#include "TestRunner.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Saves a picture of the widget when QUORVEL_SHOT_DIR names a folder (for
// looking at it); does nothing otherwise.
void keepPicture(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_SHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The server dialogs take the sign-in pages' look: white, "Open Sans", the
// blue rounded buttons.
void checkSignInLook(QWidget *dialog)
{
    QCOMPARE(dialog->palette().color(QPalette::Window), QColor(Qt::white));
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty() && label->pixmap() == nullptr)
            QCOMPARE(label->font().family(), QStringLiteral("Open Sans"));
    }
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    QVERIFY(!buttons.isEmpty());
    for (QPushButton *button : buttons) {
        QCOMPARE(button->font().family(), QStringLiteral("Open Sans"));
        QVERIFY(button->height() >= 36);
    }
}

} // namespace

class TestLookFinish : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverDialogsTakeSignInLook()
    {
        SignInTest::Store store;
        store.settings.addServer(QStringLiteral("alpha.example.com"));
        const QStringList servers = store.settings.servers();
        ServerEditor editor(nullptr, &store.settings);
        editor.resize(800, 600);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));

        SignInTest::ModalDriver addDriver([](QWidget *dialog) {
            checkSignInLook(dialog);
            keepPicture(dialog, QStringLiteral("server-add-dialog"));
            static_cast<QDialog *>(dialog)->reject();
        });
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("addServerButton")), Qt::LeftButton);
        QVERIFY(addDriver.ran());

        editor.findChild<QListWidget *>(QStringLiteral("serversListWidget"))->setCurrentRow(0);
        SignInTest::ModalDriver deleteDriver([](QWidget *box) {
            checkSignInLook(box);
            keepPicture(box, QStringLiteral("server-delete-dialog"));
            static_cast<QDialog *>(box)->reject();
        });
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("deleteServerButton")),
                          Qt::LeftButton);
        QVERIFY(deleteDriver.ran());
        QCOMPARE(store.settings.servers(), servers);
    }

    void bannerWrapsLongTextAtWords()
    {
        const QString text = QStringLiteral(
            "Check the server address and your network connection, then try again in a few moments");
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *banner = new ConnectionAlertWidget;
        column->addWidget(banner);
        column->addStretch();
        window.resize(800, 600);
        banner->prepareToShow(text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *help = banner->findChild<QLabel *>(QStringLiteral("helpErrorLabel"));
        QVERIFY(help);
        QVERIFY(help->wordWrap());
        QCOMPARE(help->toolTip(), text);
        QCOMPARE(help->text(), text);
        // Everything fits in the window's width: the text and both buttons.
        QVERIFY(banner->width() <= window.width());
        const QRect helpRect(help->mapTo(&window, QPoint()), help->size());
        QVERIFY(helpRect.right() <= window.width());
        // The wrapped text has room for all its lines.
        QVERIFY(help->height() >= help->heightForWidth(help->width()));
        keepPicture(&window, QStringLiteral("banner-800"));
        for (const char *name : {"disconnectButton", "connectButton"}) {
            auto *button = banner->findChild<QPushButton *>(QLatin1String(name));
            QVERIFY(button);
            const QRect rect(button->mapTo(&window, QPoint()), button->size());
            QVERIFY2(window.rect().contains(rect), name);
            QVERIFY(!rect.intersects(helpRect));
        }
    }
};

QUORVEL_TEST_MAIN(TestLookFinish)
#include "tst_lookfinish.moc"
