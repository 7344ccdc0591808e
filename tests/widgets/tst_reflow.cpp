#include "ElidingLabel.h"
#include "FirstServedRowLayout.h"
#include "LineWrapLayout.h"
#include "RowOrColumnLayout.h"
#include "TestRunner.h"
#include "WrappingGroupBox.h"
#include "WrappingLabel.h"
#include "WrappingPushButton.h"
#include "WrappingRadioButton.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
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

// A picture of a fixed size and a form that stretches, beside each other
// where there is room, as a profile shows them.
struct PictureAndForm
{
    static constexpr int kMargin = 20;
    static constexpr int kBeside = 40;
    static constexpr int kUnder = 20;

    PictureAndForm()
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        layout = new RowOrColumnLayout;
        layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        layout->setSpacings(kBeside, kUnder);
        auto *pictureColumn = new QVBoxLayout;
        picture = new QWidget(&window);
        picture->setFixedSize(80, 80);
        pictureColumn->addWidget(picture);
        pictureColumn->addStretch();
        layout->addLayout(pictureColumn);
        form = new QWidget(&window);
        auto *fields = new QVBoxLayout(form);
        fields->setContentsMargins(0, 0, 0, 0);
        caption = new WrappingLabel(kCaption, form);
        field = new QLineEdit(form);
        field->setMinimumWidth(150);
        fields->addWidget(caption);
        fields->addWidget(field);
        layout->addWidget(form, 1);
        column->addLayout(layout);
        column->addStretch();
        window.resize(800, 400);
        window.show();
    }

    // The least width with the picture beside the form.
    int leastBeside() const
    {
        return 2 * kMargin + picture->width() + kBeside + form->minimumSizeHint().width();
    }

    QWidget window;
    RowOrColumnLayout *layout = nullptr;
    QWidget *picture = nullptr;
    QWidget *form = nullptr;
    WrappingLabel *caption = nullptr;
    QLineEdit *field = nullptr;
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

    // Regression: at twice the text a group chat's header cut its name to
    // "Дем…" and kept "3 собеседника" beside it whole. The name is served
    // first: the count gives up its room down to its number, then the name.
    void nameServedBeforeTheCount_data()
    {
        QTest::addColumn<int>("shortOfRoom");
        QTest::addColumn<bool>("nameWhole");
        QTest::addColumn<bool>("countWhole");
        QTest::newRow("room for both") << 0 << true << true;
        QTest::newRow("a pixel short") << 1 << true << false;
        QTest::newRow("room for the name alone") << -1 << true << false;
        QTest::newRow("less than the name") << -2 << false << false;
    }
    void nameServedBeforeTheCount()
    {
        QFETCH(int, shortOfRoom);
        QFETCH(bool, nameWhole);
        QFETCH(bool, countWhole);
        QWidget title;
        auto *row = new FirstServedRowLayout(&title);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *name = new ElidingLabel(&title);
        name->setText(QStringLiteral("Демо-команда отдела снабжения"));
        auto *count = new ElidingLabel(&title);
        count->setText(QStringLiteral("3 собеседника"));
        count->setShortText(QStringLiteral("3"));
        row->addWidget(name);
        row->addWidget(count);
        const int both = name->sizeHint().width() + 6 + count->sizeHint().width();
        QCOMPARE(row->sizeHint().width(), both);
        QCOMPARE(row->minimumSize().width(),
                 name->minimumSizeHint().width() + 6 + count->minimumSizeHint().width());
        // The name whole and the count at its least, or the name a few pixels short.
        const int nameAlone = name->sizeHint().width() + 6 + count->minimumSizeHint().width();
        const int width = shortOfRoom >= 0 ? both - shortOfRoom
            : shortOfRoom == -1            ? nameAlone
                                           : nameAlone - 20;
        title.resize(width, 40);
        title.show();
        QVERIFY(QTest::qWaitForWindowExposed(&title));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(name->drawnText() == name->text(), nameWhole);
        QCOMPARE(count->drawnText(), countWhole ? count->text() : QStringLiteral("3"));
        // Neither is less than its least, nor runs past the row or into the other.
        for (ElidingLabel *label : {name, count})
            QVERIFY(label->width() >= label->minimumSizeHint().width()
                    && title.rect().contains(label->geometry()));
        QVERIFY(name->geometry().right() < count->geometry().left());
    }

    void pictureBesideOrAboveTheForm_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("room for both") << 800 << true;
        QTest::newRow("just room for both") << 0 << true;
        QTest::newRow("a pixel short") << -1 << false;
        QTest::newRow("as narrow as the form") << -2 << false;
    }
    void pictureBesideOrAboveTheForm()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        PictureAndForm page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        const QRect wideForm = page.form->geometry();
        if (width == 0)
            width = page.leastBeside();
        else if (width == -1)
            width = page.leastBeside() - 1;
        else if (width == -2)
            width = page.layout->minimumSize().width();
        page.window.resize(width, 600);
        QTRY_COMPARE(page.window.width(), width);
        QTRY_COMPARE(page.form->width() <= width - 2 * PictureAndForm::kMargin, true);

        const QRect picture = page.picture->geometry();
        const QRect form = page.form->geometry();
        QCOMPARE(picture.topLeft(), QPoint(PictureAndForm::kMargin, PictureAndForm::kMargin));
        QVERIFY(!picture.intersects(form));
        if (beside) {
            // The form takes the room right of the picture, at the same top.
            QCOMPARE(form.left(), picture.right() + 1 + PictureAndForm::kBeside);
            QCOMPARE(form.top(), picture.top());
        } else {
            // Under the picture, as wide as the pane.
            QCOMPARE(form.left(), PictureAndForm::kMargin);
            QCOMPARE(form.top(), picture.bottom() + 1 + PictureAndForm::kUnder);
        }
        QCOMPARE(form.right(), width - PictureAndForm::kMargin - 1);
        QVERIFY(form.width() >= page.form->minimumSizeHint().width());
        QVERIFY(form.height() >= page.form->heightForWidth(form.width()));
        QCOMPARE(page.layout->heightForWidth(width),
                 (beside ? qMax(picture.height(), form.height()) : form.bottom() + 1 - picture.top())
                     + 2 * PictureAndForm::kMargin);

        // Wide again: as before.
        page.window.resize(800, 400);
        QTRY_COMPARE(page.form->geometry(), wideForm);
        QCOMPARE(page.picture->geometry().topLeft(),
                 QPoint(PictureAndForm::kMargin, PictureAndForm::kMargin));
    }

    // Beside each other the stretching item takes the room left, the other
    // is as wide as it asks for; a row fitting only at the least widths
    // shrinks what can give way.
    void rowGivesTheRoomLeftToTheStretch()
    {
        QWidget window;
        auto *row = new RowOrColumnLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacings(6, 6);
        auto *button = new QPushButton(QStringLiteral("Выбрать путь"), &window);
        auto *field = new QLineEdit(&window);
        row->addWidget(button);
        row->addWidget(field, 1);
        window.resize(600, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(field->geometry().right(), 599);
        QCOMPARE(button->geometry(), QRect(QPoint(0, button->y()), button->sizeHint()));
        QCOMPARE(field->x(), button->width() + 6);
        // The row's least width: the button as it asks, the field at its least.
        const int least = button->sizeHint().width() + 6 + field->minimumSizeHint().width();
        QCOMPARE(row->sizeHint().width(), button->sizeHint().width() + 6 + field->sizeHint().width());
        window.resize(least, 100);
        QTRY_COMPARE(field->width(), field->minimumSizeHint().width());
        QCOMPARE(field->y(), button->y());
        // Narrower: the field goes under its button, as wide as the window.
        window.resize(least - 1, 100);
        QTRY_VERIFY(field->y() > button->geometry().bottom());
        QCOMPARE(field->geometry(),
                 QRect(0, button->geometry().bottom() + 1 + 6, least - 1, field->height()));
        QCOMPARE(button->width(), button->sizeHint().width());
        // What is hidden takes no room.
        button->hide();
        QTRY_COMPARE(field->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(field->width(), least - 1);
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

    void pushButtonWraps()
    {
        const QString caption = QStringLiteral("Построить индекс заново");
        QPushButton plain(caption);
        WrappingPushButton button(caption);
        plain.ensurePolished();
        button.ensurePolished();
        // On one line as any push button.
        QCOMPARE(button.sizeHint(), plain.sizeHint());
        QCOMPARE(button.heightForWidth(button.sizeHint().width()), plain.sizeHint().height());
        const int least = button.minimumSizeHint().width();
        QVERIFY(least < oneLineWidth(&button, caption) / 2);
        QVERIFY(least >= oneLineWidth(&button, QStringLiteral("Построить")));
        // A word a line.
        QCOMPARE(button.heightForWidth(least),
                 plain.sizeHint().height() + 2 * button.fontMetrics().lineSpacing());

        // In a column narrower than its caption: the lines' height, and it
        // still takes clicks and says its whole caption.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *inColumn = new WrappingPushButton(caption, &window);
        column->addWidget(inColumn, 0, Qt::AlignLeft);
        column->addStretch();
        window.resize(least + 2 * column->contentsMargins().left(), 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(inColumn->width() < inColumn->sizeHint().width());
        QVERIFY(inColumn->width() >= least);
        QCOMPARE(inColumn->height(), inColumn->heightForWidth(inColumn->width()));
        QVERIFY(inColumn->height() > inColumn->sizeHint().height());
        QSignalSpy clicked(inColumn, &QPushButton::clicked);
        QTest::mouseClick(inColumn, Qt::LeftButton, {},
                          QPoint(inColumn->width() / 2, inColumn->height() - 4));
        QCOMPARE(clicked.count(), 1);
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(inColumn);
        QVERIFY(named);
        QCOMPARE(named->text(QAccessible::Name), caption);
        // Wide again: one line.
        window.resize(800, 300);
        QTRY_COMPARE(inColumn->size(), inColumn->sizeHint());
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
