#include "LineWrapLayout.h"
#include "TestRunner.h"
#include "WrappingGroupBox.h"
#include "WrappingLabel.h"
#include "WrappingRadioButton.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kCaption = QStringLiteral("Поделиться контактом с другим пользователем:");
const QString kTitle = QStringLiteral("Использовать общий каталог для записи звонков");

// A caption and a button in a line that wraps, in a window of a width.
struct CaptionAndButton
{
    explicit CaptionAndButton(int width)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        line = new LineWrapLayout;
        line->setSpacing(6);
        caption = new WrappingLabel(kCaption, &window);
        button = new QPushButton(QStringLiteral("Создать код"), &window);
        line->addWidget(caption);
        line->addWidget(button);
        column->addLayout(line);
        column->addStretch();
        window.resize(width, 300);
        window.show();
    }

    QWidget window;
    LineWrapLayout *line = nullptr;
    WrappingLabel *caption = nullptr;
    QPushButton *button = nullptr;
};

int oneLineWidth(const QWidget *widget, const QString &text)
{
    return widget->fontMetrics().horizontalAdvance(text);
}

} // namespace

// Captions, titles and rows that take more lines in a narrow pane instead
// of widening it past its view, and keep one line where there is room.
class TestReflow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captionAndButtonReflow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("buttonBeside");
        QTest::addColumn<bool>("captionOnOneLine");
        QTest::newRow("room for both") << 800 << true << true;
        QTest::newRow("room for the caption alone") << 0 << false << true;
        QTest::newRow("narrower than the caption") << -1 << false << false;
    }
    void captionAndButtonReflow()
    {
        QFETCH(int, width);
        QFETCH(bool, buttonBeside);
        QFETCH(bool, captionOnOneLine);
        CaptionAndButton form(800);
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        const int captionLine = form.caption->sizeHint().width();
        // Just the caption's width; narrower than the caption by a third.
        if (width == 0)
            width = captionLine + 4;
        else if (width < 0)
            width = captionLine * 2 / 3;
        form.window.resize(width, 300);
        QTRY_COMPARE(form.window.width(), width);
        QTRY_COMPARE(form.caption->width() <= width, true);

        QCOMPARE(form.button->y() < form.caption->geometry().bottom(), buttonBeside);
        QVERIFY(form.button->geometry().right() < width);
        QCOMPARE(form.caption->height() == form.caption->fontMetrics().height(), captionOnOneLine);
        // Nothing overlaps, and the caption has the height its lines need.
        QVERIFY(!form.caption->geometry().intersects(form.button->geometry()));
        QVERIFY(form.caption->height() >= form.caption->heightForWidth(form.caption->width()));
    }

    void lineAsksForTheWidestItemAtLeast()
    {
        CaptionAndButton form(800);
        const int least = form.line->minimumSize().width();
        QCOMPARE(least,
                 qMax(form.caption->minimumSizeHint().width(), form.button->minimumSizeHint().width()));
        // Less than a caption on one line and the button beside it.
        QVERIFY(least < form.caption->sizeHint().width());
        QCOMPARE(form.line->sizeHint().width(),
                 form.caption->sizeHint().width() + 6 + form.button->sizeHint().width());
        QVERIFY(form.line->heightForWidth(least) > form.line->heightForWidth(form.line->sizeHint().width()));
    }

    void radioButtonWraps()
    {
        WrappingRadioButton button(kCaption);
        button.ensurePolished();
        QVERIFY(button.minimumSizeHint().width() < oneLineWidth(&button, kCaption) / 2);
        QVERIFY(button.sizeHint().width() > oneLineWidth(&button, kCaption));
        const int oneLine = button.heightForWidth(button.sizeHint().width());
        QVERIFY(button.heightForWidth(button.minimumSizeHint().width()) >= 3 * button.fontMetrics().height());
        QCOMPARE(oneLine, button.sizeHint().height());
        // A click on the caption's second line picks it.
        button.resize(button.minimumSizeHint().width(),
                      button.heightForWidth(button.minimumSizeHint().width()));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() / 2, button.height() - 3));
        QVERIFY(button.isChecked());
    }

    void groupBoxTitleWraps_data()
    {
        QTest::addColumn<bool>("checkable");
        QTest::newRow("plain") << false;
        QTest::newRow("checkable") << true;
    }
    void groupBoxTitleWraps()
    {
        QFETCH(bool, checkable);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *box = new WrappingGroupBox(&window);
        box->setTitle(kTitle);
        box->setCheckable(checkable);
        auto *row = new QHBoxLayout(box);
        auto *inside = new QPushButton(QStringLiteral("Выбрать"), box);
        row->addWidget(inside);
        column->addWidget(box);
        column->addStretch();
        window.resize(900, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(box->width() > oneLineWidth(box, kTitle) + 40);
        QTest::qWait(50);
        const int wideTop = inside->y();

        // Narrower than its title: the title takes lines, the contents move down.
        QVERIFY(box->minimumSizeHint().width() < oneLineWidth(box, kTitle) / 2);
        window.resize(box->minimumSizeHint().width() + 30, 400);
        QTRY_VERIFY(inside->y() >= wideTop + 2 * box->fontMetrics().lineSpacing());
        QVERIFY(inside->geometry().bottom() < box->height());
        // Wide again: as before.
        window.resize(900, 400);
        QTRY_COMPARE(inside->y(), wideTop);

        // Screen readers read the whole title.
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(box);
        QVERIFY(named);
        QCOMPARE(named->text(QAccessible::Name), kTitle);
        if (checkable)
            QCOMPARE(named->role(), QAccessible::CheckBox);
    }
};

QUORVEL_TEST_MAIN(TestReflow)
#include "tst_reflow.moc"
