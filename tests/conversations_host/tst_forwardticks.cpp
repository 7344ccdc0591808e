// The forward dialog's tick boxes as drawn: as large as the text, also after
// the text scale changes while the dialog is open.

#include "ForwardDialog.h"
#include "Palette.h"
#include "TestRunner.h"
#include "TextScale.h"

#include <QListView>
#include <QScopeGuard>
#include <QtTest>

namespace {

// The box the tick box's edge (drawn in the field line's colour) takes in the
// list's first row.
QRect drawnTickBox(QListView *list)
{
    const QImage drawn = list->viewport()->grab().toImage();
    const QRect row = list->visualRect(list->model()->index(0, 0)) & drawn.rect();
    const QColor edge = QuorvelCommon::Palette::colour(QStringLiteral("fieldLine"));
    QRect box;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            if (qAbs(pixel.red() - edge.red()) <= 8 && qAbs(pixel.green() - edge.green()) <= 8
                && qAbs(pixel.blue() - edge.blue()) <= 8)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

class TestForwardTicks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tickBoxesFollowTheTextScale()
    {
        const auto restore = qScopeGuard([] { QuorvelCommon::TextScale::setFactor(1.0); });
        ForwardDialog dialog({{ContactList::Dialog, 1, QStringLiteral("Борис Петров")},
                              {ContactList::GroupChat, 2, QStringLiteral("Демо-команда")}},
                             QStringLiteral("Привет"));
        dialog.resize(420, 360);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect before = drawnTickBox(dialog.list());
        QVERIFY2(before.width() >= 10, qPrintable(QString::number(before.width())));

        QuorvelCommon::TextScale::setFactor(2.0);
        QCoreApplication::processEvents();
        QTest::qWait(50);
        const QRect after = drawnTickBox(dialog.list());
        // Twice the text, about twice the box, whole inside its row.
        QVERIFY2(after.width() >= before.width() * 1.7 && after.height() >= before.height() * 1.7,
                 qPrintable(QStringLiteral("%1x%2 before, %3x%4 after")
                                .arg(before.width())
                                .arg(before.height())
                                .arg(after.width())
                                .arg(after.height())));
        const QRect row = dialog.list()->visualRect(dialog.list()->model()->index(0, 0));
        QVERIFY2(row.contains(after), qPrintable(QStringLiteral("row %1 high").arg(row.height())));
    }
};

QUORVEL_TEST_MAIN(TestForwardTicks)
#include "tst_forwardticks.moc"
