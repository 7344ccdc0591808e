// Draws the contact-list widgets over a small store into PNG files, to look
// at them: contacts_ui_gallery <folder>. Runs offscreen or under Xvfb.

#include "ContactList.h"
#include "ContactListWidget.h"
#include "ContactListWidgetV2.h"
#include "ContactSelectionWidget.h"
#include "ContactSelectionWidgetItem.h"
#include "DoNotDisturbBox.h"
#include "GalleryShots.h"
#include "MentionPicker.h"
#include "MuteControl.h"
#include "Palette.h"
#include "QuietRules.h"
#include "StoreFixture.h"
#include "ZKSearchLineEdit.h"
#include "ZK_Chat.h"
#include "ZK_Group.h"
#include "ZK_User.h"
#include "ZkGroupView.h"
#include "ZkUserView.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>

using namespace StoreFixture;

namespace {

// Fixes the side at 64, which gives a disc 48 wide set in by 8 on each side.
QByteArray pictureUrl()
{
    return GalleryShots::pictureUrl(64);
}

using GalleryShots::save;

} // namespace

// One store and one panel serve many pictures, and each step builds on the state left by those
// before it: unread counts, the search text, the mode, the mute rules. Moving a step changes the
// pictures after it.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // "en" as the second argument: in English.
    QTranslator english;
    // The translator is declared outside the condition because it must outlive the widgets, and it
    // is installed before they are built so that texts set in their constructors are translated
    // too. A file that doesn't load leaves the texts untranslated.
    if (argc > 2 && QByteArray(argv[2]) == "en" && english.load(QStringLiteral(":/translations/en.qm")))
        QCoreApplication::installTranslator(&english);
    // "dark" or "high-contrast" as the third: in that colour scheme.
    const QByteArray scheme = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    // Any other word, or none, gives Light. The arguments go by position, so a scheme needs
    // something in second place: "out - dark" draws dark without English.
    QuorvelCommon::Palette::setScheme(scheme == "dark" ? QuorvelCommon::Palette::Scheme::Dark
                                          : scheme == "high-contrast"
                                          ? QuorvelCommon::Palette::Scheme::HighContrast
                                          : QuorvelCommon::Palette::Scheme::Light);
    // Saving a picture does not create folders, so the target has to exist first.
    QDir().mkpath(folder);

    // Declared ahead of the widgets that point into it, so it is destroyed after them.
    ContactList store;
    QJsonObject anna = user(2, QString::fromUtf8("Анна Берг"), "authed", 10, "2024-01-05 10:00:00");
    anna.insert("status", "online");
    QJsonObject boris = user(3, QString::fromUtf8("Борис Петров"), "authed", 10, "2024-01-05 09:00:00");
    store.loadContactList(
        contactList(
            {user(1, QString::fromUtf8("Алиса Демидова"), "authed", 0, "2024-01-05 08:00:00"), anna, boris,
             user(4, QString::fromUtf8("Вера"), "requested", 0, "2024-01-04 10:00:00"),
             user(5, QString::fromUtf8("Глеб Орлов"), "authed", 11),
             user(6, QString::fromUtf8("Дарья Каменева"), "authed", 11)},
            {QJsonObject {{"id", 10}, {"name", QString::fromUtf8("Коллеги")}},
             QJsonObject {{"id", 11}, {"name", QString::fromUtf8("Бухгалтерия и очень длинное имя группы")}}},
            {chat(100, QString::fromUtf8("Демо-команда"), 1, {1, 2, 3}, "2024-01-05 11:00:00"),
             chat(101, QString::fromUtf8("Отчёт"), 2, {1, 2})}),
        1);
    // The lookups here and below are used without a null check, so their ids have to be among
    // those loaded above.
    store.findUserById(3)->setIconData(pictureUrl());
    store.findUserById(2)->setUnreadCount(3);
    store.findChatById(101)->setUnreadCount(120);
    store.getRoot(0, 1);

    ContactListWidget members;
    members.setContacts({store.findUserById(2), store.findUserById(3), store.findUserById(4)});
    members.resize(400, 220);
    save(&members, folder + QStringLiteral("/member-list.png"));

    ZkGroupView group(store.findGroupById(10));
    // Calls the header's click handler directly; the group is drawn opened without a mouse event.
    group.onHeaderClicked();
    save(&group, folder + QStringLiteral("/group-expanded.png"));

    ContactSelectionWidget picker(nullptr, &store);
    picker.setOwnId(1);
    picker.resize(420, 320);
    picker.show();
    picker.init();
    // Boris is ticked before the search text goes in, and the click then toggles whichever row
    // comes first under that search, so the picture has both a choice made earlier and one made
    // while searching.
    picker.setChecked({store.findUserById(3)});
    picker.searchLine()->insert(QString::fromUtf8("а"));
    picker.rowWidget(0)->checkBox()->click();
    save(&picker, folder + QStringLiteral("/picker-search.png"));
    // A login finds its person too.
    picker.searchLine()->clear();
    // "login5" is the login StoreFixture::user() gives to id 5, so the row expected is "Глеб
    // Орлов", whose name has none of the typed text.
    QTest::keyClicks(picker.searchLine(), QStringLiteral("login5"));
    save(&picker, folder + QStringLiteral("/picker-search-login.png"));

    ContactListWidgetV2 panel;
    // The panel asks for the store by emitting a callback, and the lambda answers by calling it
    // with this store. It is connected before the panel gets data or a search text.
    QObject::connect(&panel, &ContactListWidgetV2::sgGetLocalSearch, &panel,
                     [&store](const std::function<void(ContactList *)> &getLocal) { getLocal(&store); });
    panel.setData(&store);
    panel.resize(340, 560);
    for (const auto &[mode, name] : {std::pair {ContactListWidgetV2::Contacts, "contacts"},
                                     std::pair {ContactListWidgetV2::Chats, "chats"}}) {
        panel.setMode(mode);
        save(&panel, folder + QStringLiteral("/panel-%1.png").arg(QLatin1String(name)));
    }
    // Groups is left out of the loop because a row has to be selected before its picture is taken.
    panel.setMode(ContactListWidgetV2::Groups);
    panel.selectedIndex(panel.listView()->model()->index(1, 0));
    save(&panel, folder + QStringLiteral("/panel-groups.png"));
    panel.setMode(ContactListWidgetV2::Chats);
    // "ор" is inside "Борис Петров" and, if case is ignored, "Глеб Орлов".
    panel.searchLine()->insert(QString::fromUtf8("ор"));
    save(&panel, folder + QStringLiteral("/panel-search.png"));
    // The search is emptied first so that row 1 below is counted in the full list.
    panel.searchLine()->clear();
    panel.listView()->setCurrentIndex(panel.listView()->model()->index(1, 0));
    panel.contextMenuShow(panel.listView()->currentIndex(), panel.mapToGlobal(QPoint(120, 200)));
    // The menu is a window of its own and would not be in a grab of the panel. Events are
    // processed to let it lay itself out, then it is grabbed directly.
    QCoreApplication::processEvents();
    panel.contextMenu()->grab().save(folder + QStringLiteral("/panel-menu.png"));
    panel.contextMenu()->hide();

    // Quiet and mentions: "Отчёт" muted with its unread badge greyed, a
    // mention of the user in "Демо-команда", the mute choice of a row's menu.
    QuietRules rules;
    panel.setQuietRules(&rules);
    rules.mute(store.findChatById(101), QuietRules::Span::Hour);
    store.findChatById(100)->setUnreadCount(2);
    store.findChatById(100)->addUnreadMention(7001);
    panel.setMode(ContactListWidgetV2::Chats);
    save(&panel, folder + QStringLiteral("/panel-chats-quiet.png"));
    const QModelIndex team = panel.listView()->model()->index(1, 0);
    panel.listView()->setCurrentIndex(team);
    panel.contextMenuShow(team, panel.mapToGlobal(QPoint(120, 200)));
    QCoreApplication::processEvents();
    panel.contextMenu()->grab().save(folder + QStringLiteral("/panel-menu-quiet.png"));
    // Only an action with a submenu returns one from menu(). The file name is the same for each,
    // so with several submenus the last would remain.
    for (QAction *action : panel.contextMenu()->actions())
        if (QMenu *spans = action->menu()) {
            spans->popup(panel.mapToGlobal(QPoint(200, 220)));
            QCoreApplication::processEvents();
            spans->grab().save(folder + QStringLiteral("/panel-menu-mute-spans.png"));
            spans->hide();
        }
    panel.contextMenu()->hide();

    MuteControl mute(&rules, store.findChatById(101));
    mute.resize(460, 60);
    save(&mute, folder + QStringLiteral("/mute-control.png"));
    DoNotDisturbBox quietBox(&rules);
    // Started after the box was built, so the box has to take up the change by the time it is
    // drawn.
    rules.startDoNotDisturb(QuietRules::Span::EightHours);
    quietBox.resize(420, 260);
    save(&quietBox, folder + QStringLiteral("/do-not-disturb.png"));

    QWidget chatFooter;
    chatFooter.setAutoFillBackground(true);
    chatFooter.resize(520, 320);
    auto *editor = new QTextEdit(&chatFooter);
    editor->setGeometry(10, 250, 500, 60);
    MentionPicker mentions(editor, [] {
        return QVector<MentionPicker::Member> {
            {QString::fromUtf8("Анна Берг"), QStringLiteral("anna")},
            {QString::fromUtf8("Борис Петров"), QStringLiteral("boris")},
            {QString::fromUtf8("Дарья Каменева"), QStringLiteral("darya")}};
    });
    chatFooter.show();
    // The editor is shown and focused before the text goes in, as a user would have it; the text
    // ends in "@", which leaves the cursor right after the sign that starts a mention.
    editor->setFocus();
    editor->insertPlainText(QString::fromUtf8("Посмотрите, @"));
    save(&chatFooter, folder + QStringLiteral("/mention-picker.png"));
    return 0;
}
