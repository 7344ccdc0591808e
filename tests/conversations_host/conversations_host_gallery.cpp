// Draws the group-chat editor and the mass-mailing page into PNG files, to
// look at them: conversations_host_gallery <folder> [en]. Runs offscreen or
// under Xvfb; "en" installs the English catalogue first.

#include "ChatEditWidget.h"
#include "ContactList.h"
#include "ContactSelectionWidget.h"
#include "GalleryShots.h"
#include "MassMailingWidget.h"
#include "StoreFixture.h"
#include "Ui_ChatEditWidget.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>

using namespace StoreFixture;

namespace {

// Returns a data URL made for size 128, ready to pass to setIconData.
QByteArray pictureUrl()
{
    return GalleryShots::pictureUrl(128);
}

using GalleryShots::save;

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Without arguments the PNGs go to the system temp directory. The folder must come first,
    // because "en" is looked for only as the second argument.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTranslator english;
    // The catalogue is loaded only when "en" was given, and a failed load leaves the texts
    // untranslated. It is installed before any widget is built, because tr() uses the translators
    // present at the moment of the call.
    if (argc > 2 && qstrcmp(argv[2], "en") == 0 && english.load(QStringLiteral(":/translations/en.qm")))
        app.installTranslator(&english);

    ContactList store;
    store.loadContactList(contactList({user(1, "Я", "authed"), user(2, "Борис Петров", "authed"),
                                       user(3, "Карина Смирнова", "authed"), user(4, "Давид", "authed"),
                                       user(5, "Ева", "requested")},
                                      {}, {chat(100, "Команда проекта", 1, {1, 2, 3})}),
                          1);
    // The icon is set before setChat() below, so that the edit shot has a picture to show.
    store.findChatById(100)->setIconData(pictureUrl());

    ChatEditWidget editor(nullptr, &store);
    editor.resize(569, 560);
    editor.init();
    save(&editor, folder + QStringLiteral("/chat_editor_new.png"));
    // A refused save sets this same property. Changing a dynamic property does not restyle a
    // widget by itself, so the field is polished again on the next line.
    editor.form().chatNameEdit->setProperty("empty", true);
    editor.form().chatNameEdit->style()->polish(editor.form().chatNameEdit);
    save(&editor, folder + QStringLiteral("/chat_editor_empty_name.png"));
    editor.setChat(store.findChatById(100));
    editor.init();
    save(&editor, folder + QStringLiteral("/chat_editor_edit.png"));

    Administration::MassMailingWidget mailing(nullptr, &store);
    mailing.findChild<QTextEdit *>(QStringLiteral("message"))
        ->setPlainText(QStringLiteral("Завтра в 10:00 общий созвон."));
    save(&mailing, folder + QStringLiteral("/mass_mailing_idle.png"));
    // Nothing is sent here: the sending state is put together by hand. The bar (2 in a range of 0
    // to 5) and the two labels ("2" and "5") are set separately and have to agree.
    mailing.findChild<QPushButton *>(QStringLiteral("sendBtn"))->hide();
    mailing.findChild<QProgressBar *>(QStringLiteral("progressBar"))->setRange(0, 5);
    mailing.findChild<QProgressBar *>(QStringLiteral("progressBar"))->setValue(2);
    mailing.findChild<QProgressBar *>(QStringLiteral("progressBar"))->show();
    mailing.findChild<QWidget *>(QStringLiteral("progress"))->show();
    mailing.findChild<QLabel *>(QStringLiteral("value"))->setText(QStringLiteral("2"));
    mailing.findChild<QLabel *>(QStringLiteral("count"))->setText(QStringLiteral("5"));
    save(&mailing, folder + QStringLiteral("/mass_mailing_sending.png"));
    return 0;
}
