// Draws the conversation panes whose accessibility this folder checks into
// PNG files, with nothing focused, to compare what a sighted user sees before
// and after a change: a11y_panes_gallery <folder>. Runs offscreen or under
// Xvfb. It uses only what the panes offered before their accessibility was
// added, so the same program draws both.
//
// a11y_panes_gallery --live <seconds> shows the dialog pane instead, for a
// screen reader or an AT-SPI client to read: a message from Bob arrives after
// a third of the time, and the program ends when the time is up.

#include "ChatModel.h"
#include "ChatView.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "FilesWidget.h"
#include "GalleryShots.h"
#include "Parameters.h"
#include "StoreFixture.h"
#include "SystemGkRequestMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "UserFileMessage.h"
#include "UserMessageWidget.h"
#include "UserSimpleMessage.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#if __has_include("FocusMark.h")
#include "FocusMark.h"
#include "HistoryCursor.h"
// Set only when the focus mark's header is found, so the program still builds without it and just
// leaves out the focused picture at the end of the pane block.
#define QUORVEL_GALLERY_FOCUS 1
#endif

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTimer>

using namespace StoreFixture;

namespace {

// The id of the user at the keyboard. It goes to the parameters, the views and the contact list
// alike, and they must agree for Alice's texts to count as her own.
constexpr int kMe = 1;
constexpr int kBob = 2;

// A fixed day, so the times drawn are the same in each run: at(7) is 09:07. The minute must stay
// within 0 to 59, or QTime is invalid.
QDateTime at(int minute)
{
    return QDateTime(QDate(2024, 3, 5), QTime(9, minute));
}

// Makes new objects at each call, so no two views share a message. The set mixes read, sent and
// pending texts of Alice's with a link, a file and two system requests; ids 10 to 16 are taken,
// and callers add 17.
QVector<BaseMessage *> records()
{
    const auto text
        = [](int id, int minute, int sender, const QString &body, BaseUserMessage::ReadState state) {
              // The name follows from the sender's id: kMe gives Alice, and another id gives Bob.
              return new UserSimpleMessage(id, at(minute), false, state, sender,
                                           sender == kMe ? QStringLiteral("Alice") : QStringLiteral("Bob"),
                                           body, QPixmap());
          };
    return {
        text(10, 0, kMe, QStringLiteral("Привет, Боб"), BaseUserMessage::Read),
        text(11, 1, kMe, QStringLiteral("Как дела?"), BaseUserMessage::Sent),
        text(12, 2, kMe, QStringLiteral("Жду ответа"), BaseUserMessage::Pending),
        text(13, 3, kBob, QStringLiteral("Всё хорошо, https://example.org/a"), BaseUserMessage::NotTracked),
        new UserFileMessage(
            nullptr, at(4), false, kBob, QStringLiteral("Bob"),
            UserFileMessage::FileInfo {QStringLiteral("report.pdf"), 2048, QStringLiteral("K"), 3}, 14,
            QPixmap()),
        new SystemGkRequestMessage(15, at(5), false, true, kBob, QStringLiteral("Bob")),
        new SystemSubscribeRequestMessage(16, at(6), false)};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Live mode needs the seconds as well, so at least two arguments must be given.
    const bool live = argc > 2 && QByteArray(argv[1]) == "--live";
    // Without an argument the pictures go to the system's temporary folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    QuorvelSettings::Parameters::getInstance()->setId(kMe);

    if (!live) {
        // The model is declared before the view that points to it, so it is destroyed after it.
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(700, 600);
        for (BaseMessage *record : records())
            model.addMessage(record);
        GalleryShots::save(&view, folder + QStringLiteral("/history-dialog.png"));
    }
    if (!live) {
        ChatModel model(ChatView::GroupChat);
        ChatView view(kMe, ChatView::GroupChat, &model);
        view.resize(700, 600);
        for (BaseMessage *record : records())
            model.addMessage(record);
        // A text that mentions the user, marked at its left.
        auto *mention = new UserSimpleMessage(17, at(7), false, BaseUserMessage::NotTracked, kBob,
                                              QStringLiteral("Bob"), QStringLiteral("@alice, посмотри отчёт"),
                                              QPixmap());
        // Set before the message joins the model, so the view has the mark from its first drawing.
        mention->setMentionsMe(true);
        model.addMessage(mention);
        GalleryShots::save(&view, folder + QStringLiteral("/history-group.png"));
    }

    // Shared by the dialog pane and both contact panels below, so it lives until main() returns.
    ContactList store;
    QJsonObject bob = user(kBob, QStringLiteral("Bob"), "authed", 10, "2024-01-05 10:00:00");
    bob.insert("status", "online");
    store.loadContactList(
        contactList({user(kMe, QStringLiteral("Alice"), "authed", 0, "2024-01-05 08:00:00"), bob,
                     user(3, QStringLiteral("Carol"), "requested", 0, "2024-01-04 10:00:00")},
                    {QJsonObject {{"id", 10}, {"name", QStringLiteral("Коллеги")}}},
                    {chat(100, QStringLiteral("Демо-команда"), 1, {1, 2, 3}, "2024-01-05 11:00:00")}),
        kMe);
    // Bob can be looked up only once the list is loaded, so the unread count is set after it.
    store.findUserById(kBob)->setUnreadCount(3);
    store.getRoot(0, kMe);

    {
        // Declared before the pane, which gets a pointer to it through the services and so must be
        // destroyed first.
        ZK_Crypt crypt(nullptr, &store);
        UserMessageWidget::Services services;
        services.contacts = &store;
        services.crypt = &crypt;
        // Reports an open link though there is no connection, so the pane is drawn as it looks
        // online.
        services.linkOpen = [] { return true; };
        UserMessageWidget pane(store.findUserById(kBob), services);
        pane.resize(800, 600);
        pane.show();
        QCoreApplication::processEvents();
        for (BaseMessage *record : records())
            pane.view()->addMessage(record);
        if (live) {
            const int seconds = QByteArray(argv[2]).toInt();
            // With 30 seconds the message comes after 10000 ms and the program ends after 30000
            // ms. Text that is not a number counts as 0, so both are due at once. The pane as
            // context cancels the timer if it is destroyed first.
            QTimer::singleShot(seconds * 1000 / 3, &pane, [&pane] {
                pane.view()->addMessage(new UserSimpleMessage(17, at(7), false, BaseUserMessage::NotTracked,
                                                              kBob, QStringLiteral("Bob"),
                                                              QStringLiteral("Ты тут?"), QPixmap()));
            });
            QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
            // Returns from inside the block, so live mode writes no pictures; the pane lives on
            // until the event loop has ended.
            return app.exec();
        }
        // Saved before the focus mark is installed, so this picture can be compared with one drawn
        // by a build without it.
        GalleryShots::save(&pane, folder + QStringLiteral("/dialog-pane.png"));
#ifdef QUORVEL_GALLERY_FOCUS
        // The keyboard on the history: the focus mark rings the current message.
        FocusMark::install();
        // Keys and focus need an active window. If it does not become active, there is just a
        // warning and the picture is still saved.
        pane.activateWindow();
        if (!QTest::qWaitForWindowActive(&pane))
            qWarning("the pane did not become active");
        // The button comes right before the history in the Tab order, so one Tab from it lands
        // there. It is found by object name, which must stay as it is.
        pane.findChild<QWidget *>(QStringLiteral("btn_combo_box"))->setFocus(Qt::TabFocusReason);
        // The focus widget is asked for again at each key, because Tab moves it and the Up keys
        // must reach the history.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        // Gives the history and the ring around the message time to be painted before the picture
        // is taken.
        QTest::qWait(100);
        GalleryShots::save(&pane, folder + QStringLiteral("/dialog-pane-history-focused.png"));
#endif
    }
    // Each mode gets a panel of its own, so nothing carries over. The file name holds the mode's
    // enum value, so reordering the enum would rename the pictures.
    for (const auto mode : {ContactListWidgetV2::Contacts, ContactListWidgetV2::Chats}) {
        ContactListWidgetV2 panel;
        panel.setData(&store);
        panel.setMode(mode);
        panel.resize(320, 500);
        GalleryShots::save(&panel, folder + QStringLiteral("/panel-%1.png").arg(int(mode)));
    }
    {
        FileSystem::FilesWidget page;
        QJsonObject list {
            {"files",
             QJsonArray {
                 QJsonObject {
                     {"file_id", 1}, {"user_id", kBob}, {"my", 0}, {"name", "a.txt"}, {"size", 4096}},
                 QJsonObject {
                     {"file_id", 2}, {"user_id", kBob}, {"my", 0}, {"name", "b.pdf"}, {"size", 2000000}}}}};
        page.setData(&list);
        // Both files are Bob's, with "my" at 0, to go with the incoming list chosen here.
        page.showListType(FileSystem::Incomings);
        page.resize(700, 400);
        GalleryShots::save(&page, folder + QStringLiteral("/files-page.png"));
    }
    return 0;
}
