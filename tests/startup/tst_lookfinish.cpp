// What a new user sees first: server dialogs in the sign-in pages' look and
// a connection banner whose long text wraps at words instead of being cut.

#include "../shell_signin/SignInTestSupport.h"
#include "ConnectionAlertWidget.h"
#include "QuickRendering.h"
#include "ServerEditor.h"
#include "TestRunner.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>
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
        // The dialog opens without a nested event loop: the driver runs on a later turn.
        QTRY_VERIFY(addDriver.ran());

        editor.findChild<QListWidget *>(QStringLiteral("serversListWidget"))->setCurrentRow(0);
        SignInTest::ModalDriver deleteDriver([](QWidget *box) {
            checkSignInLook(box);
            keepPicture(box, QStringLiteral("server-delete-dialog"));
            static_cast<QDialog *>(box)->reject();
        });
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("deleteServerButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(deleteDriver.ran());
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
        // The tooltip holds the whole text, escaped as plain text.
        QCOMPARE(help->toolTip(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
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

    // Qt Quick draws in software unless the environment names another
    // renderer, and a software-drawn program keeps OpenGL out of its widget
    // windows and makes them opaque (but for translucent ones); "opengl" asks
    // for Qt's default without a warning, and surfaces with an alpha channel.
    void quickRenderingChoice_data()
    {
        QTest::addColumn<QByteArray>("requested");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("rasterWidgets");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("nothing named") << QByteArray() << "software" << true << QByteArray() << false;
        QTest::newRow("software") << QByteArray("software") << "" << true << QByteArray("software") << false;
        QTest::newRow("opengl") << QByteArray("opengl") << "" << false << QByteArray() << true;
        QTest::newRow("another renderer")
            << QByteArray("d3d12") << "" << false << QByteArray("d3d12") << true;
    }
    void quickRenderingChoice()
    {
        QFETCH(QByteArray, requested);
        QFETCH(QString, backend);
        QFETCH(bool, rasterWidgets);
        QFETCH(QByteArray, left);
        QFETCH(bool, alpha);
        const QByteArray saved = qgetenv("QT_QUICK_BACKEND");
        const QString savedBackend = QQuickWindow::sceneGraphBackend();
        const bool savedRaster = QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets);
        const QSurfaceFormat savedFormat = QSurfaceFormat::defaultFormat();
        QSurfaceFormat::setDefaultFormat(QSurfaceFormat());
        qunsetenv("QMLSCENE_DEVICE");
        if (requested.isNull())
            qunsetenv("QT_QUICK_BACKEND");
        else
            qputenv("QT_QUICK_BACKEND", requested);
        QQuickWindow::setSceneGraphBackend(QString());
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);

        QuorvelApp::QuickRendering::choose();
        const QString chosen = QQuickWindow::sceneGraphBackend();
        const bool raster = QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets);
        const QByteArray environment = qgetenv("QT_QUICK_BACKEND");
        // A window made after the choice, as the program's are.
        QWidget window;
        window.winId();
        const bool windowAlpha = window.windowHandle()->requestedFormat().hasAlpha();
        // A window that is translucent itself (the tray's pop-up, the framed
        // dialogs) keeps its alpha channel whatever draws the pages.
        QWidget translucent;
        translucent.setAttribute(Qt::WA_TranslucentBackground);
        translucent.winId();
        const bool translucentAlpha = translucent.windowHandle()->requestedFormat().hasAlpha();

        qputenv("QT_QUICK_BACKEND", saved);
        QQuickWindow::setSceneGraphBackend(savedBackend);
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, savedRaster);
        QSurfaceFormat::setDefaultFormat(savedFormat);
        QCOMPARE(chosen, backend);
        QCOMPARE(raster, rasterWidgets);
        QCOMPARE(environment, left);
        QCOMPARE(windowAlpha, alpha);
        QVERIFY(translucentAlpha);
    }
};

QUORVEL_TEST_MAIN(TestLookFinish)
#include "tst_lookfinish.moc"
