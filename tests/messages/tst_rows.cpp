/*
 * Checks the rows of a message history: the texts, buttons, menus and sizes they show and the
 * signals they send. A record derived from BaseMessage holds the state, and createWidget() builds
 * a row from it as often as needed, so many tests delete a row or build a second one and expect
 * the record to carry on. What the user does in a row comes out as signals of MessageWidget, while
 * transfers and countdowns report through the record's relay and are heard with no row alive. The
 * signed-in user has id 1, set before the first test, which makes sender 1 "own" and sender 2
 * someone else. Interface texts are Russian unless the English translator is installed.
 */
#include "FileLoader.h"
#include "FileSizeText.h"
#include "MessageWidget.h"
#include "Parameters.h"
#include "QZKLabel.h"
#include "RecordRelay.h"
#include "ScriptedPrompt.h"
#include "SystemCallMessage.h"
#include "SystemChatUpdateMessage.h"
#include "SystemContactDeleteMessage.h"
#include "SystemContactUpdateMessage.h"
#include "SystemDateDividerMessage.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemLoadingMessage.h"
#include "SystemSubscribeAnswerMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "SystemUndecryptedMessage.h"
#include "SystemUserNameMessage.h"
#include "TestRunner.h"
#include "UnknownMessage.h"
#include "UserFileMessage.h"
#include "UserSdMessage.h"
#include "UserSimpleMessage.h"
#include "ZKQuorvelProgressBar.h"
#include "ZK_User.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One fixed time for the records, so that expected texts can spell it out: "14:07" in the call
// rows, "5.3 14:07" in a reply's quote, "2024" in the date divider.
const QDateTime kRowTime(QDate(2024, 3, 5), QTime(14, 7));

// Every label text of a row, in widget order.
QStringList labelTexts(QWidget *row)
{
    QStringList texts;
    // findChildren() looks below the row only, so a row that is itself a label is added
    // separately.
    if (auto *label = qobject_cast<QLabel *>(row))
        texts << label->text();
    for (QLabel *label : row->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// The id 7, the name Anna and kRowTime are what menuActions() expects to get back from the
// signals. The caller owns the record.
UserSimpleMessage *textMessage(const QString &text, int sender, bool favorites = false,
                               BaseUserMessage::ReadState state = BaseUserMessage::Sent)
{
    return new UserSimpleMessage(7, kRowTime, favorites, state, sender, QStringLiteral("Anna"), text,
                                 QPixmap());
}

using MakeRecord = std::function<BaseMessage *()>;

} // namespace

// Lets a QTest column hold a MakeRecord, which travels in a QVariant. The tables store a maker and
// not a record, so the record is built inside the test, after the translator for that row is in
// place.
Q_DECLARE_METATYPE(MakeRecord)

class TestRows : public QObject
{
    Q_OBJECT

private:
    // Loaded once in initTestCase(), but installed only while systemRows() builds an English row.
    QTranslator m_english;

private Q_SLOTS:
    void initTestCase()
    {
        // The settings are one shared object, so this id holds for the whole run. Ticks and the
        // "delete for all" entry depend on comparing it with the sender.
        QuorvelSettings::Parameters::getInstance()->setId(1);
        // A failure in initTestCase() stops the run before the other tests, so a missing
        // translation is reported once and not as dozens of wrong texts.
        QVERIFY(m_english.load(QStringLiteral(":/translations/en.qm")));
    }

    void systemRows_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<MakeRecord>("make");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("messageWidget");

        using Make = MakeRecord;
        QTest::newRow("own invite") << true << Make([] {
            return new SystemCallMessage(SystemCallMessage::Invite, 1, kRowTime, true);
        }) << QStringList({"Outgoing call. 14:07"})
                                    << false;
        // The last argument says whether the record is the user's own. Whoever accepts a call was
        // the one being called, so an own accept reads as an incoming call, and the other side's
        // accept below reads as an outgoing one.
        QTest::newRow("own accept") << true << Make([] {
            return new SystemCallMessage(SystemCallMessage::Accept, 1, kRowTime, true);
        }) << QStringList({"Incoming call accepted. 14:07"})
                                    << false;
        QTest::newRow("other's accept, Russian")
            << false
            << Make([] { return new SystemCallMessage(SystemCallMessage::Accept, 1, kRowTime, false); })
            << QStringList({"Исходящий вызов принят. 14:07"}) << false;
        QTest::newRow("missed call") << true << Make([] {
            return new SystemCallMessage(SystemCallMessage::Missing, 1, kRowTime, false);
        }) << QStringList({"Missed call. 14:07"})
                                     << false;
        // A missed call of one's own can end in two ways, told apart only by setEnding(). The -1
        // stands in for the seconds of a talk that did not take place, and no duration is shown.
        QTest::newRow("own missing call: the caller cancelled") << false << Make([] {
            auto *missing = new SystemCallMessage(SystemCallMessage::Missing, 1, kRowTime, true);
            missing->setEnding(SystemCallMessage::Ending::Cancelled, -1);
            return missing;
        }) << QStringList({"Вызов отменён. 14:07"}) << false;
        QTest::newRow("own missing call: not answered") << true << Make([] {
            auto *missing = new SystemCallMessage(SystemCallMessage::Missing, 1, kRowTime, true);
            missing->setEnding(SystemCallMessage::Ending::Unanswered, -1);
            return missing;
        }) << QStringList({"Outgoing call: no answer. 14:07"})
                                                        << false;
        // The rejecting record came from the other side, so this user was the caller and the text
        // speaks of an outgoing call.
        QTest::newRow("end of a declined call, at the caller") << true << Make([] {
            auto *end = new SystemCallMessage(SystemCallMessage::Reject, 1, kRowTime, false);
            end->setEnding(SystemCallMessage::Ending::Declined, -1);
            return end;
        }) << QStringList({"Outgoing call rejected. 14:07"}) << false;
        // 3725 s is 1 hour (3600), 2 minutes (120) and 5 seconds, shown as 1:02:05. The 65 s of
        // the next row give 1:05: with no full hour the hour part is dropped and the minutes are
        // not padded.
        QTest::newRow("end of a talked call") << false << Make([] {
            auto *end = new SystemCallMessage(SystemCallMessage::Reject, 1, kRowTime, true);
            end->setEnding(SystemCallMessage::Ending::Ended, 3725);
            return end;
        }) << QStringList({"Вызов завершён. Длительность: 1:02:05. 14:07"})
                                              << false;
        QTest::newRow("end of a talked call, English") << true << Make([] {
            auto *end = new SystemCallMessage(SystemCallMessage::Reject, 1, kRowTime, false);
            end->setEnding(SystemCallMessage::Ending::Ended, 65);
            return end;
        }) << QStringList({"Call ended. Duration: 1:05. 14:07"})
                                                       << false;
        // setEnding() is not called here, so neither the duration nor the way the call ended is
        // known, and the text claims neither.
        QTest::newRow("end of a call whose start is not at hand") << true << Make([] {
            return new SystemCallMessage(SystemCallMessage::Reject, 1, kRowTime, true);
        }) << QStringList({"Call ended. 14:07"}) << false;
        QTest::newRow("own key request") << true << Make([] {
            return new SystemGkRequestMessage(1, kRowTime, true, true, 1, QStringLiteral("Me"));
        }) << QStringList({"You have requested access to the chat history."})
                                         << false;
        // The two flags are "own" and "may answer". Without the right to answer, the row has no
        // buttons but is still a MessageWidget. The name must come through with its tags as typed,
        // not rendered.
        QTest::newRow("key request, may not answer") << true << Make([] {
            return new SystemGkRequestMessage(1, kRowTime, false, false, 2, QStringLiteral("<b>Anna</b>"));
        }) << QStringList({"<b>Anna</b> has requested access to the chat history."})
                                                     << true;
        QTest::newRow("key request") << true << Make([] {
            return new SystemGkRequestMessage(1, kRowTime, false, true, 2, QStringLiteral("Anna"));
        }) << QStringList({"Anna has requested access to the chat history.", "Send keys", "Reject request"})
                                     << true;
        QTest::newRow("keys restored without giver")
            << true << Make([] { return new SystemGkSentMessage(1, kRowTime, nullptr, nullptr); })
            << QStringList({"Chat history access was restored"}) << false;
        QTest::newRow("own authorisation request")
            << true << Make([] { return new SystemSubscribeRequestMessage(1, kRowTime, true); })
            << QStringList({"You have sent an authorization request."}) << false;
        QTest::newRow("authorisation request")
            << true << Make([] { return new SystemSubscribeRequestMessage(1, kRowTime, false); })
            << QStringList({"Request to authorize the contact.", "Authorize", "Reject"}) << true;
        QTest::newRow("own refusal") << true << Make([] {
            return new SystemSubscribeAnswerMessage(SystemSubscribeAnswerMessage::Canceled, 1, kRowTime,
                                                    true);
        }) << QStringList({"You have denied the authorization request."})
                                     << false;
        QTest::newRow("contact removed me")
            << true << Make([] { return new SystemContactDeleteMessage(1, kRowTime, false); })
            << QStringList({"The interlocutor removed you from the contacts."}) << false;
        QTest::newRow("contact updated")
            << true << Make([] { return new SystemContactUpdateMessage(1, kRowTime); })
            << QStringList({"Contact updated."}) << false;
        QTest::newRow("chat updated") << true << Make([] { return new SystemChatUpdateMessage(1, kRowTime); })
                                      << QStringList({"Chat updated."}) << false;
        QTest::newRow("undecryptable")
            << true << Make([] { return new SystemUndecryptedMessage(1, kRowTime); })
            << QStringList({"Unable to decrypt the message.", "Request keys"}) << true;
        QTest::newRow("unknown") << true
                                 << Make([] { return new UnknownMessage(1, kRowTime, QStringLiteral("x")); })
                                 << QStringList({"Unsupported message type."}) << false;
        QTest::newRow("sender name with markup") << true << Make([] {
            return new SystemUserNameMessage(kRowTime, 2, QStringLiteral("A & <i>B</i>"));
        }) << QStringList({"A & <i>B</i>"}) << false;
    }

    void systemRows()
    {
        QFETCH(bool, english);
        QFETCH(MakeRecord, make);
        QFETCH(QStringList, texts);
        QFETCH(bool, messageWidget);
        if (english)
            QCoreApplication::installTranslator(&m_english);
        // The record is declared before the row, so the row is destroyed first and does not
        // outlive the record it was built from. The other tests keep the same order.
        std::unique_ptr<BaseMessage> record(make());
        std::unique_ptr<QWidget> row(record->createWidget());
        // Taken out before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the following tests in English. Removing a translator that was not installed
        // does no harm.
        QCoreApplication::removeTranslator(&m_english);
        QCOMPARE(labelTexts(row.get()), texts);
        // The column tells whether the row is a MessageWidget, the type whose signals the history
        // listens to, or a plain widget that only shows text.
        QCOMPARE(qobject_cast<MessageWidget *>(row.get()) != nullptr, messageWidget);
        // Where a label has been given a format of its own, it must be plain text, so names and
        // notices cannot turn into markup. Button labels and labels left at AutoText are passed
        // over.
        for (QLabel *label : row->findChildren<QLabel *>())
            if (!qobject_cast<QZKLabel *>(label) && label->textFormat() != Qt::AutoText)
                QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Regression: with large text or a narrow window, the history's notices
    // ran out of their rows, cut off on both sides ("Вы запросили доступ к
    // истории переписки." needed 595 px in a history 498 px wide at twice
    // the text). Measured as the history measures its rows, each text now
    // wraps within the row's width and every line is in the row.
    void textsWrapInANarrowRow_data()
    {
        QTest::addColumn<MakeRecord>("make");
        using Make = MakeRecord;
        QTest::newRow("own key request") << Make(
            [] { return new SystemGkRequestMessage(1, kRowTime, true, true, 1, QStringLiteral("Me")); });
        QTest::newRow("key request, may not answer") << Make([] {
            return new SystemGkRequestMessage(1, kRowTime, false, false, 2, QStringLiteral("Анна Каренина"));
        });
        QTest::newRow("undecryptable, keys asked for") << Make([] {
            auto *record = new SystemUndecryptedMessage(1, kRowTime);
            record->setInfo(false);
            return record;
        });
        QTest::newRow("keys restored without giver")
            << Make([] { return new SystemGkSentMessage(1, kRowTime, nullptr, nullptr); });
        QTest::newRow("own authorisation request")
            << Make([] { return new SystemSubscribeRequestMessage(1, kRowTime, true); });
        QTest::newRow("contact removed me")
            << Make([] { return new SystemContactDeleteMessage(1, kRowTime, false); });
        QTest::newRow("self-destructing, hidden") << Make([] {
            return new UserSdMessage(9, kRowTime, false, 2, QStringLiteral("Anna"), QString(), 30, false,
                                     false, QPixmap());
        });
    }
    void textsWrapInANarrowRow()
    {
        QFETCH(MakeRecord, make);
        // Narrower than the 498 px of the regression above, so at twice the text the longer
        // notices have to wrap.
        constexpr int kWidth = 440;
        std::unique_ptr<BaseMessage> record(make());
        std::unique_ptr<QWidget> row(record->createWidget());
        // Where there is room (as wide as the row asks, as a bubble places
        // it), each text keeps to one line.
        const QSize asked = row->sizeHint();
        row->setGeometry(0, 0, asked.width(),
                         row->hasHeightForWidth() ? row->heightForWidth(asked.width()) : asked.height());
        row->show();
        // Delivers the pending layout requests now, so the labels have their final sizes when they
        // are measured and no event loop is needed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QLabel *label : row->findChildren<QLabel *>()) {
            if (!label->text().isEmpty() && label->wordWrap())
                QVERIFY2(label->heightForWidth(label->width()) < label->fontMetrics().lineSpacing() * 2,
                         qPrintable(label->text()));
        }
        row->hide();
        // The font is set on the row alone and its labels inherit it, so this stands for a user's
        // larger text size. The row is hidden meanwhile and shown again with its new geometry.
        QFont larger = row->font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        row->setFont(larger);
        // A layout does not go below its minimum width, so a larger minimum would mean texts
        // running out of the row however it is placed.
        QVERIFY2(row->minimumSizeHint().width() <= kWidth,
                 qPrintable(QString::number(row->minimumSizeHint().width())));
        // The row gets exactly the height it asks for at this width. If it asks for too little,
        // that shows up below as a label that is cut off.
        const int height = row->hasHeightForWidth() ? row->heightForWidth(kWidth) : row->sizeHint().height();
        row->setGeometry(0, 0, kWidth, height);
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row.get()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        int wrapped = 0;
        for (QLabel *label : row->findChildren<QLabel *>()) {
            if (label->text().isEmpty() || !label->isVisible())
                continue;
            // Labels can sit inside nested widgets, so their place is mapped to the row before it
            // is compared with the row's own rectangle.
            const QRect place(label->mapTo(row.get(), QPoint(0, 0)), label->size());
            QVERIFY2(row->rect().contains(place), qPrintable(label->text()));
            // A wrapping label needs the height that goes with the width it really got. For the
            // others, the minimum hint is the measure.
            const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                          : label->minimumSizeHint().height();
            QVERIFY2(label->height() >= needed && label->width() >= label->minimumSizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2x%3 needs %4, least %5, row %6x%7")
                                    .arg(label->text())
                                    .arg(label->width())
                                    .arg(label->height())
                                    .arg(needed)
                                    .arg(label->minimumSizeHint().width())
                                    .arg(row->width())
                                    .arg(row->height())));
            // Over one and a half line spacings counts as wrapped. With a spacing of 20 px the
            // limit is 30: one line stays below it and two lines, at 40, pass it.
            if (label->heightForWidth(label->width()) > label->fontMetrics().lineSpacing() * 3 / 2)
                ++wrapped;
        }
        // The text is long enough to need more than one line here.
        QVERIFY(wrapped > 0);
    }

    // Regression: "Отправить ключи" and "Отклонить запрос" side by side
    // needed 654 px at twice the text and were cut off in a narrower
    // history. Where the row is too narrow they now stand one above the
    // other; where it is wide enough they stay side by side.
    void keyRequestButtonsStackWhenNarrow_data()
    {
        QTest::addColumn<qreal>("textScale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("text 1, 440 px") << 1.0 << 440 << true;
        // The two buttons need 654 px at this text size, so 800 px keeps them side by side and the
        // 440 px of the next row does not. The two rows stand on either side of the switch.
        QTest::newRow("text 2, 800 px") << 2.0 << 800 << true;
        QTest::newRow("text 2, 440 px") << 2.0 << 440 << false;
    }
    void keyRequestButtonsStackWhenNarrow()
    {
        QFETCH(qreal, textScale);
        QFETCH(int, width);
        QFETCH(bool, beside);
        SystemGkRequestMessage record(1, kRowTime, false, true, 2, QStringLiteral("Анна"));
        std::unique_ptr<QWidget> row(record.createWidget());
        QFont font = row->font();
        font.setPointSizeF(font.pointSizeF() * textScale);
        row->setFont(font);
        // The minimum has to be that of the stacked buttons. If it were that of the pair side by
        // side, a row at twice the text could not be made 440 px wide and would have no chance to
        // stack them.
        QVERIFY2(row->minimumSizeHint().width() <= width,
                 qPrintable(QString::number(row->minimumSizeHint().width())));
        // The height depends on the width here, since stacked buttons take two lines, so it is
        // asked for at the very width the row is given.
        row->setGeometry(0, 0, width, row->heightForWidth(width));
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row.get()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *send = row->findChild<QZKLabel *>(QStringLiteral("acceptButton"));
        auto *reject = row->findChild<QZKLabel *>(QStringLiteral("rejectButton"));
        QVERIFY(send && reject);
        // Each button must lie wholly in the row and have at least its minimum size, which catches
        // both one pushed over the edge and one squeezed until its text is cut.
        for (QZKLabel *button : {send, reject}) {
            const QRect place(button->mapTo(row.get(), QPoint(0, 0)), button->size());
            QVERIFY2(row->rect().contains(place) && button->width() >= button->minimumSizeHint().width()
                         && button->height() >= button->minimumSizeHint().height(),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                    .arg(button->text())
                                    .arg(place.x())
                                    .arg(place.y())
                                    .arg(place.width())
                                    .arg(place.height())
                                    .arg(row->width())
                                    .arg(row->height())));
        }
        QCOMPARE(send->y() == reject->y(), beside);
        // Stacked means that "reject" starts at or below the bottom edge of "send"; a different y
        // alone would also allow them to overlap.
        if (!beside)
            QVERIFY(reject->y() >= send->y() + send->height());
        // Whichever way they stand, each is centred in its share of the row.
        const auto centre
            = [&](QZKLabel *button) { return button->mapTo(row.get(), button->rect().center()).x(); };
        // Side by side, each button belongs to one half of the row. At 800 px the centres are due
        // at 200 and 600, with 100 px of play either way. Stacked, both are due at the middle, 220
        // of 440 px, within 2 px.
        if (beside)
            QVERIFY(qAbs(centre(send) - width / 4) <= width / 8
                    && qAbs(centre(reject) - 3 * width / 4) <= width / 8);
        else
            QVERIFY(qAbs(centre(send) - width / 2) <= 2 && qAbs(centre(reject) - width / 2) <= 2);
    }

    void rowObjectNames()
    {
        SystemDateDividerMessage divider(kRowTime);
        std::unique_ptr<QWidget> row(divider.createWidget());
        QCOMPARE(row->objectName(), QStringLiteral("systemDateDividerMessageWidget"));
        QVERIFY(row->findChild<QLabel *>()->text().contains(QLatin1String("2024")));
        SystemUserNameMessage name(kRowTime, 2, QStringLiteral("Anna"));
        std::unique_ptr<QWidget> header(name.createWidget());
        QCOMPARE(header->objectName(), QStringLiteral("systemUserNameMessageWidget"));
        SystemLoadingMessage loading;
        std::unique_ptr<QWidget> spinner(loading.createWidget());
        // The loading row is itself a QLabel that holds the movie. isValid() shows that the
        // animation was found and can be read, and the state below shows that createWidget() has
        // already started it.
        QVERIFY(static_cast<QLabel *>(spinner.get())->movie()->isValid());
        QCOMPARE(static_cast<QLabel *>(spinner.get())->movie()->state(), QMovie::Running);
    }

    void payloadDefaults()
    {
        // setInfo() may be handed a payload of the wrong type. Each record must take it without
        // failing and fall back to defaults; for an unknown message it is enough that the call
        // returns.
        UnknownMessage unknown(1, kRowTime, QStringLiteral("x"));
        unknown.setInfo(QStringLiteral("not a payload"));
        SystemUserNameMessage name(kRowTime, 3, QStringLiteral("x"));
        // A number is no name payload, so the id 3 and the name given above are dropped for -1 and
        // an empty name.
        name.setInfo(5);
        QCOMPARE(name.userInfo().userId, -1);
        QCOMPARE(name.userInfo().userName, QString());
        // Built with 9 seconds, not own and already started, so that all three values differ from
        // the defaults expected below: own, not started, 30 seconds. Values merely left over from
        // the constructor would fail.
        UserSdMessage sd(1, kRowTime, false, 2, QString(), QString(), 9, false, true, QPixmap());
        sd.setInfo(QStringLiteral("x"));
        const UserSdMessage::SdInfo info = sd.sdInfo();
        QVERIFY(info.isMine);
        QVERIFY(!info.isStarted);
        QCOMPARE(info.ttl, 30);
        // With no one named as the giver of the keys, the id reads -1.
        SystemGkSentMessage sent(1, kRowTime, nullptr, nullptr);
        QCOMPARE(sent.getUserId(), -1);
        // The loading row stands for no message, so it has the id 0 and a null time.
        SystemLoadingMessage loading;
        QCOMPARE(loading.id(), 0);
        QVERIFY(loading.time().isNull());
    }

    // The payload records the used button before the signal leaves, so a
    // row rebuilt from inside the handler shows no buttons.
    void buttonsSettleThePayloadFirst_data()
    {
        // The kind selects the record the test builds: 0 a key request, 1 an authorisation
        // request, anything else an undecryptable message.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::newRow("send keys") << 0 << "acceptButton";
        QTest::newRow("reject keys") << 0 << "rejectButton";
        QTest::newRow("authorise") << 1 << "acceptButton";
        QTest::newRow("refuse") << 1 << "rejectButton";
        QTest::newRow("request keys") << 2 << "acceptButton";
    }

    void buttonsSettleThePayloadFirst()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        std::unique_ptr<BaseMessage> record;
        if (kind == 0)
            record.reset(new SystemGkRequestMessage(1, kRowTime, false, true, 42, QStringLiteral("Anna")));
        else if (kind == 1)
            record.reset(new SystemSubscribeRequestMessage(1, kRowTime, false));
        else
            record.reset(new SystemUndecryptedMessage(1, kRowTime));
        std::unique_ptr<QWidget> row(record->createWidget());
        auto *widget = qobject_cast<MessageWidget *>(row.get());
        QVERIFY(widget);
        QStringList heard;
        // Stays at -1 if no handler rebuilds the row, so "not rebuilt" cannot be mistaken for
        // "rebuilt with no buttons", which is 0.
        int rebuiltButtons = -1;
        // Builds a second row from the same record while the signal of the first is still being
        // handled, as a history refreshed by that signal would. Buttons counted here would mean
        // that the record was updated too late.
        auto rebuild = [&] {
            std::unique_ptr<QWidget> again(record->createWidget());
            rebuiltButtons = again->findChildren<QZKLabel *>().size();
        };
        connect(widget, &MessageWidget::sendGk, widget, [&](int user) {
            heard << QStringLiteral("sendGk %1").arg(user);
            rebuild();
        });
        connect(widget, &MessageWidget::subscribeAccepted, widget, [&] {
            heard << "accepted";
            rebuild();
        });
        connect(widget, &MessageWidget::subscribeCanceled, widget, [&] {
            heard << "canceled";
            rebuild();
        });
        connect(widget, &MessageWidget::requestGk, widget, [&] {
            heard << "requestGk";
            rebuild();
        });
        connect(widget, &MessageWidget::updateLayout, widget, [&] { heard << "updateLayout"; });
        QTest::mouseClick(row->findChild<QZKLabel *>(button), Qt::LeftButton);
        // Objects released with deleteLater() go only when this event is delivered. It is sent by
        // hand because no event loop runs here, and the count of buttons left in the row comes
        // next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The row's own signal must come before updateLayout. Rejecting a key request sends
        // updateLayout alone: no one is told, but the buttons still go.
        const QStringList expected = kind == 0
            ? (button == QLatin1String("acceptButton") ? QStringList({"sendGk 42", "updateLayout"})
                                                       : QStringList({"updateLayout"}))
            : kind == 1
            ? (button == QLatin1String("acceptButton") ? QStringList({"accepted", "updateLayout"})
                                                       : QStringList({"canceled", "updateLayout"}))
            : QStringList({"requestGk", "updateLayout"});
        QCOMPARE(heard, expected);
        // A rejected key request has a single entry here, and its handler rebuilds nothing, so
        // there is no count to compare.
        if (expected.size() > 1)
            QCOMPARE(rebuiltButtons, 0);
        QCOMPARE(row->findChildren<QZKLabel *>().size(), 0);
        // The choice has to be kept in the record and not only in the clicked row: a row built
        // later has no buttons either.
        std::unique_ptr<QWidget> again(record->createWidget());
        QCOMPARE(again->findChildren<QZKLabel *>().size(), 0);
    }

    void textIsShownLiterallyWithLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup") << "<b>x</b> & y"
                                << "&lt;b&gt;x&lt;/b&gt; &amp; y";
        QTest::newRow("line break") << "a\nb"
                                    << "a<br>b";
        // The address is escaped in both places, in the href and in the visible text, so each & of
        // the query becomes &amp;. The words around it stay outside the link.
        QTest::newRow("link with a query")
            << "see https://x.org/?a=1&b=2 now"
            << "see <a href=\"https://x.org/?a=1&amp;b=2\">https://x.org/?a=1&amp;b=2</a> now";
        QTest::newRow("ftp") << "ftp://f.org/x"
                             << "<a href=\"ftp://f.org/x\">ftp://f.org/x</a>";
        QTest::newRow("no scheme") << "www.x.org"
                                   << "www.x.org";
        // The quotation mark belongs to the address but is written as &quot;, so it cannot close
        // the href, and "onclick=" stays part of the link's target.
        QTest::newRow("quote cannot leave the attribute")
            << "http://x/\"onclick="
            << "<a href=\"http://x/&quot;onclick=\">http://x/&quot;onclick=</a>";
    }

    void textIsShownLiterallyWithLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(UserSimpleMessage::displayText(text), shown);
        std::unique_ptr<UserSimpleMessage> record(textMessage(text, 2));
        std::unique_ptr<QWidget> row(record->createWidget());
        QLabel *label = row->findChildren<QLabel *>().first();
        // The label is rich text on purpose, for the links and line breaks. What keeps the
        // sender's own tags from being rendered is the escaping in displayText().
        QCOMPARE(label->textFormat(), Qt::RichText);
        QCOMPARE(label->text(), shown);
    }

    void messageWidth()
    {
        std::unique_ptr<UserSimpleMessage> record(textMessage(QStringLiteral("x"), 2));
        const QFontMetrics metrics(QApplication::font());
        // The text measured is the argument, not the record's own "x", so an empty argument gives
        // 0.
        QCOMPARE(record->getMessageWidth(metrics, QString()), 0);
        const QString line = QStringLiteral("a fairly long line");
        // The widest line decides, so "ab" plays no part. Its advance is multiplied by 0.72 and by
        // 2 and cut to a whole number: a line of 100 px gives 144.
        QCOMPARE(record->getMessageWidth(metrics, QStringLiteral("ab\n") + line),
                 int(metrics.horizontalAdvance(line) * 0.72 * 2));
    }

    void ticks_data()
    {
        QTest::addColumn<int>("sender");
        // The state goes through the table as an int, which spares the enum a metatype
        // declaration; the test casts it back.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("ticks");
        QTest::newRow("own, sent") << 1 << int(BaseUserMessage::Sent) << "✓";
        QTest::newRow("own, read") << 1 << int(BaseUserMessage::Read) << "✓✓";
        QTest::newRow("someone else's") << 2 << int(BaseUserMessage::Read) << "";
    }

    void ticks()
    {
        QFETCH(int, sender);
        QFETCH(int, state);
        QFETCH(QString, ticks);
        std::unique_ptr<UserSimpleMessage> record(
            textMessage(QStringLiteral("x"), sender, false, static_cast<BaseUserMessage::ReadState>(state)));
        std::unique_ptr<QWidget> row(record->createWidget());
        auto *label = row->findChild<QLabel *>(QStringLiteral("ticksLabel"));
        // A row without ticks may have an empty label or no such label at all. Both count as no
        // ticks.
        QCOMPARE(label ? label->text() : QString(), ticks);
    }

    void menu_data()
    {
        QTest::addColumn<int>("sender");
        QTest::addColumn<bool>("favorites");
        QTest::addColumn<QStringList>("entries");
        // The entries depend on whose message it is and where it is shown. Only one's own can be
        // deleted for everyone, and in favourites there is no replying and no saving again, just a
        // plain delete.
        QTest::newRow("someone else's")
            << 2 << false << QStringList({"Выделить все", "В избранное", "Ответить", "Переслать"});
        QTest::newRow("own") << 1 << false
                             << QStringList({"Выделить все", "Удалить для всех", "В избранное", "Ответить",
                                             "Переслать"});
        QTest::newRow("favourites") << 1 << true << QStringList({"Выделить все", "Удалить", "Переслать"});
    }

    void menu()
    {
        QFETCH(int, sender);
        QFETCH(bool, favorites);
        QFETCH(QStringList, entries);
        std::unique_ptr<UserSimpleMessage> record(
            textMessage(QStringLiteral("a < b & c"), sender, favorites));
        std::unique_ptr<QWidget> row(record->createWidget());
        row->show();
        // Sends the signal a right click would cause. The handler has to return with the menu
        // still open, since the menu is looked up afterwards; one that waited for a choice would
        // hang the test here.
        Q_EMIT row->customContextMenuRequested(QPoint(1, 1));
        auto *menu = row->findChild<QMenu *>(QStringLiteral("customMenu"));
        QVERIFY(menu);
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, entries);
        menu->close();
    }

    void menuActions()
    {
        // Answers the confirmation boxes in place of a user. The button has to be named with
        // clickNext() before the entry that opens the box is chosen.
        TestSupport::ScriptedPrompt answers;
        std::unique_ptr<UserSimpleMessage> record(textMessage(QStringLiteral("a < b & c\nline"), 1));
        std::unique_ptr<QWidget> row(record->createWidget());
        auto *widget = static_cast<MessageWidget *>(row.get());
        QSignalSpy favourites(widget, &MessageWidget::saveToFavorites);
        QSignalSpy replies(widget, &MessageWidget::reply);
        QSignalSpy deletions(widget, &MessageWidget::requestDestruction);
        // Each call opens a new menu, and last() picks the newest in case an older one is still a
        // child of the row. The deferred deletion is then carried out so that closed menus do not
        // pile up.
        auto choose = [&](const QString &entry) {
            Q_EMIT widget->customContextMenuRequested(QPoint(1, 1));
            QMenu *menu = widget->findChildren<QMenu *>(QStringLiteral("customMenu")).last();
            for (QAction *action : menu->actions())
                if (action->text() == entry)
                    action->trigger();
            menu->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        choose(QStringLiteral("В избранное"));
        // The message leaves the row as it was written, not in the escaped form the label shows.
        // takeFirst() also empties the spy, so each count starts from zero.
        QCOMPARE(favourites.takeFirst().first().toString(), QStringLiteral("a < b & c\nline"));
        choose(QStringLiteral("Ответить"));
        QCOMPARE(replies.takeFirst().first().toString(),
                 QStringLiteral(">>>Re: Anna 5.3 14:07\na < b & c\nline\n<<<"));
        answers.clickNext(QStringLiteral("Нет"));
        choose(QStringLiteral("Удалить для всех"));
        QCOMPARE(deletions.count(), 0);
        QCOMPARE(answers.seen().last().title, QStringLiteral("Подтверждение"));
        QCOMPARE(answers.seen().last().text, QStringLiteral("Вы уверены, что хотите удалить сообщение?"));
        QCOMPARE(answers.seen().last().buttons, QStringList({"Да", "Нет"}));
        answers.clickNext(QStringLiteral("Да"));
        choose(QStringLiteral("Удалить для всех"));
        // The answer comes on a later turn of the event loop, as from a real box.
        QTRY_COMPARE(deletions.count(), 1);
        // The id given by textMessage(), which tells the receiver which message to delete.
        QCOMPARE(deletions.takeFirst().first().toInt(), 7);
        choose(QStringLiteral("Выделить все"));
        QLabel *label = row->findChildren<QLabel *>().first();
        QVERIFY(label->hasSelectedText());
    }

    // The row may be rebuilt (deleted) while its menu is open: nothing of it is touched then.
    void menuOutlivedByNothing()
    {
        std::unique_ptr<UserSimpleMessage> record(textMessage(QStringLiteral("x"), 1));
        std::unique_ptr<QWidget> row(record->createWidget());
        Q_EMIT row->customContextMenuRequested(QPoint(1, 1));
        // QPointer becomes null when its object is deleted, so the check after the reset shows
        // that the open menu went together with the row.
        QPointer<QMenu> menu = row->findChild<QMenu *>(QStringLiteral("customMenu"));
        row.reset();
        QVERIFY(!menu);
    }

    void countdown()
    {
        std::unique_ptr<UserSdMessage> record(new UserSdMessage(9, kRowTime, false, 2, QStringLiteral("Anna"),
                                                                QStringLiteral("secret"), 3, false, false,
                                                                QPixmap()));
        // Short ticks keep the test quick: the three seconds of this message pass in three of
        // them.
        record->setTickInterval(150);
        // The end is announced by the record's relay, not by a row, so it arrives whether or not
        // the message is on screen.
        QSignalSpy end(record->relay(), &RecordRelay::requestInModelDestruction);
        std::unique_ptr<QWidget> row(record->createWidget());
        auto header = [](QWidget *w) { return w->findChild<QLabel *>(QStringLiteral("aboutLabel"))->text(); };
        QCOMPARE(header(row.get()), QStringLiteral("Самоуничтожится через: 3"));
        QTRY_VERIFY(record->secondsLeft() < 3);
        row.reset(); // scrolled away: the count goes on
        std::unique_ptr<QWidget> second(record->createWidget());
        std::unique_ptr<QWidget> third(record->createWidget()); // two rows: still one tick at a time
        // A new row starts from what the record has left, not from the full 3 seconds. No events
        // run between building the row and this comparison, so the count cannot move in between.
        QCOMPARE(header(second.get()),
                 QStringLiteral("Самоуничтожится через: %1").arg(record->secondsLeft()));
        QTRY_COMPARE(end.count(), 1);
        QCOMPARE(end.first().first().toInt(), 9);
        QCOMPARE(header(third.get()), QStringLiteral("Самоуничтожится через: 0"));
        // Leaves time for more ticks after the end: the signal must not come twice, and the count
        // must stay at 0 and not turn negative.
        QTest::qWait(400);
        QCOMPARE(end.count(), 1);
        QCOMPARE(record->secondsLeft(), 0);
    }

    void countdownFromZeroEndsAtOnce()
    {
        // A negative time counts as already over. The message is own and already started, so the
        // countdown is due with no row built, and the end is announced just once.
        UserSdMessage record(9, kRowTime, false, 1, QStringLiteral("Me"), QStringLiteral("t"), -5, true, true,
                             QPixmap());
        record.setTickInterval(10);
        QSignalSpy end(record.relay(), &RecordRelay::requestInModelDestruction);
        record.startCountdownIfDue();
        QTRY_COMPARE(end.count(), 1);
    }

    void sdRowStates()
    {
        // Hidden: a show button that reveals once.
        UserSdMessage hidden(9, kRowTime, false, 2, QStringLiteral("Anna"), QString(), 30, false, false,
                             QPixmap());
        std::unique_ptr<QWidget> row(hidden.createWidget());
        QSignalSpy show(static_cast<MessageWidget *>(row.get()), &MessageWidget::showSdMessage);
        auto *button = row->findChild<QZKLabel *>(QStringLiteral("acceptButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The second click must do nothing. The first one disabled the button, so the request to
        // open the message goes out once.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(show.count(), 1);
        QVERIFY(!button->isEnabled());
        // The click only asks for the message. With no text in the record yet there is nothing to
        // count down for.
        QVERIFY(!hidden.isCounting());
        // Own, not opened: the text, no countdown.
        UserSdMessage waiting(9, kRowTime, false, 1, QStringLiteral("Me"), QStringLiteral("<b>x</b>"), 30,
                              true, false, QPixmap());
        std::unique_ptr<QWidget> own(waiting.createWidget());
        QCOMPARE(own->findChild<QLabel *>(QStringLiteral("aboutLabel"))->text(),
                 QStringLiteral("Самоуничтожающееся сообщение."));
        // The text of this message holds tags, and the plain format makes the label show them as
        // typed.
        QCOMPARE(own->findChild<QLabel *>(QStringLiteral("sdTextLabel"))->textFormat(), Qt::PlainText);
        QVERIFY(!waiting.isCounting());
    }

    void fileRowStates()
    {
        // A service nobody answers on: a download stays under way until the test is done.
        QuorvelSettings::Parameters::getInstance()->setServerInfo({{"FILES_URL", "https://127.0.0.1:9/"}});
        UserFileMessage::FileInfo info {QStringLiteral("report.pdf"), 2048, QStringLiteral("K"), 3};
        UserFileMessage record(nullptr, kRowTime, false, 2, QStringLiteral("Anna"), info, 5, QPixmap());
        std::unique_ptr<QWidget> row(record.createWidget());
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("fileSize"))->text(),
                 QuorvelCommon::FileSizeText::text(2048));
        auto *bar = row->findChild<ZKQuorvelProgressBar *>(QStringLiteral("fileProgress"));
        QVERIFY(bar->isHidden());
        QVERIFY(!record.isLoading());

        // A transfer reported with no live row.
        row.reset();
        QSignalSpy uploads(record.relay(), &RecordRelay::uploadComplete);
        QSignalSpy downloads(record.relay(), &RecordRelay::fileDownloadCompleted);
        // The signals of a transfer are sent by hand through the loader, so no network is needed.
        // 50 of 200 bytes is 25 %.
        Q_EMIT record.loader()->sgLoadProgress(50, 200);
        QCOMPARE(record.progress(), 25);
        // A total of 0 gives no percentage to work out, so the figure stays at 25.
        Q_EMIT record.loader()->sgLoadProgress(50, 0);
        QCOMPARE(record.progress(), 25);
        // The answer to an upload is passed on with the 5 the record was built with as its second
        // argument, so the receiver can tell which message it belongs to.
        Q_EMIT record.loader()->sgUploadComplete(QJsonObject {{"key", "K2"}});
        QCOMPARE(uploads.count(), 1);
        QCOMPARE(uploads.first().at(1).toInt(), 5);
        auto file = QSharedPointer<QTemporaryFile>::create();
        Q_EMIT record.loader()->sgDownloadCompleted(file);
        QCOMPARE(downloads.count(), 1);
        QCOMPARE(downloads.first().first().toString(), QStringLiteral("report.pdf"));

        // A failure returns the row to idle; a rebuilt row follows the record.
        record.startDownload();
        QVERIFY(record.isLoading());
        // Built in the middle of a download: the progress bar has to be visible from the start,
        // because the new row reads the record and has seen none of the earlier signals.
        std::unique_ptr<QWidget> again(record.createWidget());
        QVERIFY(!again->findChild<ZKQuorvelProgressBar *>()->isHidden());
        // The error reaches the record first and the living row through it, so both must be idle
        // afterwards, the bar hidden again.
        Q_EMIT record.loader()->sgInternalError(FileLoader::EmptyDecryptedFile);
        QVERIFY(!record.isLoading());
        QVERIFY(again->findChild<ZKQuorvelProgressBar *>()->isHidden());
    }

    void fileProgressOfUnknownLength()
    {
        // A chunked or gzip-coded download reports its total as -1: the row
        // showed -5000 % after 50 bytes, and past 21 MB the conversion to int
        // was undefined. An unknown length keeps the last figure.
        QuorvelSettings::Parameters::getInstance()->setServerInfo({{"FILES_URL", "https://127.0.0.1:9/"}});
        UserFileMessage::FileInfo info {QStringLiteral("stream.bin"), 0, QStringLiteral("K"), 3};
        UserFileMessage record(nullptr, kRowTime, false, 2, QStringLiteral("Anna"), info, 6, QPixmap());
        // Sets a known 25 % first. The spy is created after it, so it counts only what the later
        // reports cause.
        Q_EMIT record.loader()->sgLoadProgress(50, 200);
        QSignalSpy percents(record.relay(), &RecordRelay::progress);
        Q_EMIT record.loader()->sgLoadProgress(100, -1);
        // 64 MB is 67108864 bytes; times 100 that is over 6.7 billion, beyond the 2147483647 an
        // int can hold. No signal is expected either, since the figure does not change.
        Q_EMIT record.loader()->sgLoadProgress(qint64(64) << 20, -1);
        QCOMPARE(record.progress(), 25);
        QCOMPARE(percents.count(), 0);
        // More than announced is all of it, not more.
        Q_EMIT record.loader()->sgLoadProgress(qint64(64) << 40, 200);
        QCOMPARE(record.progress(), 100);
        QCOMPARE(percents.count(), 1);
        QCOMPARE(percents.first().first().toInt(), 100);
    }

    void fileSizeLine()
    {
        UserFileMessage empty(nullptr, kRowTime, false, 2, QString(),
                              UserFileMessage::FileInfo {QStringLiteral("e"), 0, {}, 1}, 5, QPixmap());
        std::unique_ptr<QWidget> row(empty.createWidget());
        // With a size of 0 the row leaves the size label out altogether and does not show a zero.
        QVERIFY(!row->findChild<QLabel *>(QStringLiteral("fileSize")));
    }

    void outgoingFilesTakeTemporaryIds()
    {
        UserFileMessage first(nullptr, kRowTime, false, 1, QStringLiteral("Me"), QString(), QPixmap());
        UserFileMessage second(nullptr, kRowTime, false, 1, QStringLiteral("Me"), QString(), QPixmap());
        // Files being sent get negative ids that count down, so two of them waiting at once can
        // still be told apart: if the first has -1, the second has -2.
        QCOMPARE(second.id(), first.id() - 1);
        QVERIFY(first.id() < 0);
        QVERIFY(!first.isLoading()); // an empty path fails at once
    }
};

QUORVEL_TEST_MAIN(TestRows)
#include "tst_rows.moc"
