// Empty fields show their placeholder in a muted colour, also under a style
// sheet that gives the field a dark text colour; typed text keeps it.

#include "MutedPlaceholders.h"
#include "TestRunner.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// The darkest colour drawn in the widget.
QColor darkestColour(QWidget &widget)
{
    const QImage image = widget.grab().toImage();
    QColor darkest(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.lightness() < darkest.lightness())
                darkest = colour;
        }
    }
    return darkest;
}

} // namespace

class TestPlaceholders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholderIsMutedUnderATextColour_data()
    {
        QTest::addColumn<QString>("styleSheet");
        QTest::newRow("text colour") << QStringLiteral(
            "#edit { color: black; background: white; border: none; font-size: 20px; }");
        QTest::newRow("padding and frame") << QStringLiteral(
            "#edit { color: #101010; background: white; border: 1px solid #e7e9ea; padding-left: 12px; }");
    }

    void placeholderIsMutedUnderATextColour()
    {
        QFETCH(QString, styleSheet);
        MutedPlaceholders muted;
        qApp->installEventFilter(&muted);
        QWidget page;
        page.setStyleSheet(styleSheet);
        auto *edit = new QLineEdit(&page);
        edit->setObjectName(QStringLiteral("edit"));
        edit->setPlaceholderText(QStringLiteral("Login"));
        edit->setFocusPolicy(Qt::NoFocus); // no text cursor in the picture
        edit->resize(200, 40);
        page.resize(200, 40);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QColor empty = darkestColour(page);
        QVERIFY2(empty.lightness() >= MutedPlaceholders::colour().lightness() - 12, qPrintable(empty.name()));
        // The placeholder is drawn at all, and the field keeps its text.
        QVERIFY2(empty.lightness() < 240, qPrintable(empty.name()));
        QCOMPARE(edit->placeholderText(), QStringLiteral("Login"));
        if (!qEnvironmentVariableIsEmpty("QUORVEL_SHOT_DIR"))
            page.grab().save(qEnvironmentVariable("QUORVEL_SHOT_DIR") + QStringLiteral("/placeholder.png"));

        // Typed text keeps the field's own colour.
        edit->setText(QStringLiteral("alice"));
        QVERIFY(darkestColour(page).lightness() < 40);
        qApp->removeEventFilter(&muted);
    }
};

QUORVEL_TEST_MAIN(TestPlaceholders)
#include "tst_placeholders.moc"
