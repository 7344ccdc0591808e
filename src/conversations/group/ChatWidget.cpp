/*
 * Runs the conversation pane of one group chat: server events and history pages become rows, and
 * what the user types, picks or drops becomes sealed texts and uploads. Live events enter through
 * messageReceive and fileReceive, pages through loadMessages; both are converted by m_adapter and
 * shown by m_view over m_model. m_sync holds live messages back while the link is down or a
 * refresh runs. Typed texts pass readyToWrite, which settles the key, and leave as signals. The
 * chat record can vanish at any time, so slots and late callbacks test m_chat before they use it.
 */
#include "ChatWidget.h"

#include "BaseUserMessage.h"
#include "ChatInfoWidget.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ConferenceRoomRequest.h"
#include "ContactList.h"
#include "ConversationCatchUp.h"
#include "ConversationFiles.h"
#include "ElidingLabel.h"
#include "FirstServedRowLayout.h"
#include "ForwardRequest.h"
#include "ForwardedText.h"
#include "FoundMessageMark.h"
#include "Functions.h"
#include "HistoryCursor.h"
#include "HistoryLoadAround.h"
#include "HistoryOpening.h"
#include "HistoryReading.h"
#include "Json.h"
#include "JsonChatAdapter.h"
#include "KeyChangeNotice.h"
#include "KeyChangeRows.h"
#include "KeyHandOver.h"
#include "KitStyle.h"
#include "MentionPicker.h"
#include "OutgoingText.h"
#include "Parameters.h"
#include "QZKLabel.h"
#include "QuietMenuEntries.h"
#include "ReplyQuote.h"
#include "SharedDefaults.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemUndecryptedMessage.h"
#include "UserFileMessage.h"
#include "UserPrompt.h"
#include "UserSimpleMessage.h"
#include "WSClient.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "conversations_group_logging.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>

#include <QFileInfo>
#include <QJsonDocument>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include <stdexcept>
#include <utility>

namespace {

const char *flag(bool value)
{
    return value ? "true" : "false";
}

// The compact form keeps an event on one log line; a null event gives an empty text.
QString eventText(const QJsonObject *event)
{
    return event ? QString::fromUtf8(QJsonDocument(*event).toJson(QJsonDocument::Compact)) : QString();
}

// The conference service takes 200 and 201 as a created room.
const QVector<int> kConferenceStatuses {200, 201};

} // namespace

ChatWidget::ChatWidget(ZK_Chat *chat, QWidget *parent)
    : ChatWidget(chat, Services(), parent)
{
}

// The order of the steps matters: the model is made before the view, both before the helpers that
// work on them, and the footer before step 7 can lock it.
ChatWidget::ChatWidget(ZK_Chat *chat, const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_chat(chat)
{
    // Each service left unset here falls back to the shared instance. The files' client is settled
    // last because it takes whichever client was chosen first. The quiet rules have no fallback:
    // without them infoPanel offers no mute.
    if (!m_services.client)
        m_services.client = WSClient::getInstance();
    if (!m_services.crypt)
        m_services.crypt = ZK_Crypt::getInstance();
    if (!m_services.contacts)
        m_services.contacts = ContactList::getInstance();
    if (!m_services.parameters)
        m_services.parameters = QuorvelSettings::Parameters::getInstance();
    if (!m_services.files.client)
        m_services.files.client = m_services.client;

    // 1. Ids, history model and view, and the rows' requests.
    m_myId = m_services.parameters->getId();
    // Kept apart from the record, so signals and log lines still have the id once the chat is
    // gone. 0 stands for no chat, and lockFooterForKey then requests no key.
    m_chatId = chat ? chat->id() : 0;
    m_model = new ChatModel(ChatView::GroupChat, this);
    // Each widget is made under the parent its layout gives it: moved there
    // later, each would carry its fonts, palette and style down again.
    m_conversationArea = new QWidget(this);
    m_conversationArea->setObjectName(QStringLiteral("conversation_area"));
    auto *body = new QWidget(m_conversationArea);
    m_view = new ChatView(m_myId, ChatView::GroupChat, m_model, body);
    connect(m_view, &ChatView::needToLoadMoreMessages, this, &ChatWidget::onNeedMoreMessages);
    connect(m_view, &ChatView::sendGk, this, &ChatWidget::sendKeysTo);
    connect(m_view, &ChatView::requestGk, this, [this] { emit sgRequestGK(m_chatId); });
    connect(m_view, &ChatView::requestDestruction, this, [this](int id) { emit sgRemoveMsg(m_chatId, id); });
    connect(m_view, &ChatView::saveToFavorites, this, &ChatWidget::saveToFavorites);
    connect(m_view, &ChatView::reply, this, &ChatWidget::onReply);
    connect(m_view->reading(), &HistoryReading::seen, this, &ChatWidget::onRecordsSeen);
    m_opening = new HistoryOpening(m_view, m_model, this);

    // The search for a message pulls its pages through onNeedMoreMessages, the same route as
    // scrolling, so the same tests against double requests apply.
    m_around = new HistoryLoadAround(
        m_model, [this] { onNeedMoreMessages(); }, this);
    // The focus flag holds for one search only: exchange reads it and puts it back to true, so an
    // openAtMessage call without focus does not affect the next search.
    connect(m_around, &HistoryLoadAround::found, this,
            [this](int id) { FoundMessageMark::show(m_view, id, std::exchange(m_focusFound, true)); });
    connect(m_around, &HistoryLoadAround::notFound, this,
            [this](int id) { emit messageNotFound(m_chatId, id); });
    connect(m_around, &HistoryLoadAround::quoteNotFound, this,
            [this] { ForwardRequest::sayQuoteNotFound(this); });
    connect(m_view, &ChatView::openQuoted, this, &ChatWidget::openQuoted);
    // The pane does not deliver the forwarded message itself. The author with a text, or with a
    // shared temporary copy of a file, leaves as a signal for the owner to pass on.
    connect(m_view, &ChatView::forward, this, [this](int id) {
        ForwardRequest::ask(
            this, m_model, m_chat, id,
            [this](const QString &author, const QString &text) { emit forwardAsked(author, text); },
            [this](const QString &author, const QString &name, QSharedPointer<QTemporaryFile> copy) {
                emit forwardFileAsked(author, name, copy);
            });
    });

    // 2. The first page once the event loop turns.
    QTimer::singleShot(0, this, &ChatWidget::loadHistory);

    // 3. The converter; the pane goes with its chat.
    m_adapter = new JsonChatAdapter(chat, false, m_services.contacts, this);
    // deleteLater instead of a direct delete: the pane lives on until the event loop gets to it,
    // and until then its slots must find the chat gone by their own tests.
    if (chat)
        connect(chat, &QObject::destroyed, this, &QObject::deleteLater);

    // Files: the local upload rows, their announcement and the saving of downloads.
    m_transfer = new ConversationFiles(
        this, chat, m_view, m_model, m_services.parameters, nullptr,
        {tr("Выберете файл для загрузки"), tr("Нет")}, [this](const QString &path) -> BaseMessage * {
            if (!m_chat)
                return nullptr;
            // Without an own contact record the upload row still appears, with an empty sender
            // name.
            ZK_User *me = m_services.contacts->ownRecord();
            return new UserFileMessage(m_chat, QDateTime::currentDateTime(), false, m_myId,
                                       me ? me->name() : QString(), path, QPixmap());
        });
    // A file goes under a key version the client may write under, like a text.
    m_transfer->setWriteGate([this](const QString &path) {
        // readyToWrite may keep the callback in m_ownKeyWaiters until a key has been made, so the
        // callback holds the transfer by a guarded pointer and tests it before sending.
        QPointer<ConversationFiles> transfer(m_transfer);
        return readyToWrite([transfer, path] {
            if (transfer)
                transfer->send(path);
        });
    });
    connect(m_transfer, &ConversationFiles::uploadAnnounced, this,
            [this](const QJsonObject &answer, int keyVersion) {
                if (m_chat)
                    emit sgNewSendFile(m_chatId, answer, keyVersion);
            });
    connect(m_transfer, &ConversationFiles::newWatchedWidget, this, &ChatWidget::newWatchedWidget);
    connect(m_view, &ChatView::uploadComplete, this, &ChatWidget::fileUploadComplete);
    connect(m_view, &ChatView::fileDownloadCompleted, this, &ChatWidget::fileDownloadCompleted);
    // Without this Qt would deliver neither dragEnterEvent nor dropEvent to the pane.
    setAcceptDrops(true);

    // 4. Layout: header, history, footer.
    auto *outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *inner = new QVBoxLayout(m_conversationArea);
    inner->setContentsMargins(0, 0, 0, 0);
    drawHeader(inner);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setObjectName(QStringLiteral("messanger_brow_&_foot"));
    auto *historyLayout = new QVBoxLayout;
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->addWidget(m_view, 1);
    drawFooter(historyLayout, body);
    // Has to follow both drawHeader and drawFooter: it leaves out controls that are still null, so
    // an earlier call would lose the footer from the Tab chain.
    setReadingOrder();
    bodyLayout->addLayout(historyLayout);
    inner->addWidget(body, 1);
    // The whole conversation is one item of the outer layout. filesPanel and infoPanel add their
    // pages next to it, and hiding this one widget swaps the conversation for a page.
    outer->addWidget(m_conversationArea);

    // 5. Chat changes. The file list and the information panel join the
    // layout, hidden, when first needed (filesPanel, infoPanel).
    if (chat)
        connect(chat, &ZK_Chat::sgChatUpdate, this, &ChatWidget::updateChat);

    // 7. The footer opens once the chat's keys are there.
    setLayout(outer);
    if (chat)
        connect(chat, &ZK_Chat::sgUnblockPanel, this, &ChatWidget::unlockFooter);
    // The unblock signal is connected just before, so the key that answers the request made here
    // can open the footer again. A chat that already has a key starts unlocked.
    if (!chat || chat->lastGroupKey().isEmpty())
        lockFooterForKey();

    // 8. Rows of members whose security code changed.
    m_keyRows = new KeyChangeRows(
        m_view, m_model, m_services.crypt->contactKeys(),
        [this](int userId) {
            // The user's own id and the ids of people who are not members give an empty name.
            ZK_User *user = userId == m_myId ? nullptr : member(userId);
            return user ? user->name() : QString();
        },
        [this](int userId) { emit securityCodeAsked(userId); }, this);
    if (chat)
        connect(chat, &ZK_Chat::sgChatUpdate, this, [this] {
            // Each update passes on the full list of current member ids, not just the difference
            // from the last one.
            QList<int> ids;
            if (m_chat)
                for (ZKModelAbstract *record : m_chat->members())
                    ids.append(record->id());
            m_keyRows->membersChanged(ids);
        });
    // A member's text read before their key came, found not authentic once it did.
    connect(m_services.crypt, &ZK_Crypt::textFoundNotAuthentic, this,
            [this](ZKBaseChat *conversation, int messageId) {
                // The signal covers every conversation, so the pane picks out its own. The null
                // test is needed: with the chat gone m_chat is null too, and two nulls would
                // compare equal.
                if (conversation && conversation == m_chat.data())
                    m_model->markNotAuthentic(messageId);
            });
}

ChatWidget::~ChatWidget() = default;

// Builds the file page on first use and returns the same one afterwards. It joins the layout
// hidden: the caller shows it and hides the conversation.
ChatFilesWidget *ChatWidget::filesPanel()
{
    if (m_files)
        return m_files;
    // It asks the server for the chat's files each time it is shown.
    m_files = new ChatFilesWidget(m_chatId, ChatFilesWidget::Chat, m_services.files, this);
    m_files->hide();
    layout()->addWidget(m_files);
    connect(m_files, &ChatFilesWidget::clickBack, this, [this] {
        m_files->hide();
        // The area is shown before the focus moves, because menuButtonTakesFocus passes over a
        // button that is not visible.
        m_conversationArea->show();
        menuButtonTakesFocus();
    });
    connect(m_files, &ChatFilesWidget::newWatchedWidget, this, &ChatWidget::newWatchedWidget);
    return m_files;
}

// Builds the information page on first use, like filesPanel, and hands it the key store and the
// quiet rules. openChatInfo is what puts it on show.
ChatInfoWidget *ChatWidget::infoPanel()
{
    if (m_info)
        return m_info;
    // Built from the chat as it is now, then kept up to date.
    m_info = new ChatInfoWidget(m_chat, this);
    m_info->setContactKeys(m_services.crypt->contactKeys());
    if (m_services.quiet)
        m_info->setQuietRules(m_services.quiet);
    m_info->hide();
    layout()->addWidget(m_info);
    connect(m_info, &ChatInfoWidget::clickBack, this, [this] {
        // Taken out and cleared at once, so that the next opening of the page starts without an
        // old opener.
        QWidget *opener = m_infoOpener;
        m_infoOpener = nullptr;
        // The keyboard moves before the page hides: Qt would first pass it
        // on to the next control, and that would be told too.
        m_conversationArea->show();
        // The opener may have moved to another window, been hidden or been disabled meanwhile, as
        // the editor is while the footer waits for a key. The menu button then takes the keyboard
        // instead.
        if (opener && opener->window() == window() && opener->isVisible() && opener->isEnabled())
            opener->setFocus(Qt::OtherFocusReason);
        else
            menuButtonTakesFocus();
        closeChatInfo();
    });
    // The panel filled itself when it was built. From here on each chat update refreshes it, also
    // while it is hidden.
    if (m_chat)
        connect(m_chat, &ZK_Chat::sgChatUpdate, m_info, &ChatInfoWidget::infoUpdate);
    return m_info;
}

QMenu *ChatWidget::settingsMenu()
{
    if (m_menu)
        return m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("chat_menu"));
    m_menu->setStyleSheet(m_header->styleSheet()); // a pop-up: the header's sheet does not reach it
    // Connected once to the menu, not to its actions: fillMenu replaces the actions at each
    // opening, and this connection goes on serving the new ones.
    connect(m_menu, &QMenu::triggered, this, &ChatWidget::chatMenuItemClicked);
    return m_menu;
}

void ChatWidget::drawHeader(QVBoxLayout *layout)
{
    qCInfo(lcChatWidget) << "void ChatWidget::drawHeader(QVBoxLayout*)";
    m_header = new QWidget(m_conversationArea);
    m_header->setObjectName(QStringLiteral("chat_header"));
    m_header->setFixedHeight(55);
    m_header->setStyleSheet(
        KitStyle::readStyleSheet(SharedDefaults::styleSheetPath(QStringLiteral("message_header.qss"))));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(1, 1, 1, 1);
    // With a stretch on each side the title sits in the middle of the room the buttons leave.
    row->addStretch();
    row->addWidget(drawChatHeader(m_header));
    row->addStretch();

    m_callButton = new QZKLabel(m_header);
    m_callButton->setObjectName(QStringLiteral("call_btn_chat"));
    m_callButton->setCursor(Qt::PointingHandCursor);
    connect(m_callButton, &QZKLabel::clicked, this, [this] {
        if (m_chat && !m_chat->members().isEmpty())
            emit sgInitChatCall(m_chatId);
    });
    row->addWidget(m_callButton);

    // The button exists only if a conference server is set when the pane is built. Otherwise
    // m_conferenceButton stays null, which is why retranslate, nameControls and setReadingOrder
    // test it.
    if (!m_services.parameters->getBbbServer().isEmpty()) {
        m_conferenceButton = new QZKLabel(m_header);
        m_conferenceButton->setObjectName(QStringLiteral("conf_btn_chat"));
        m_conferenceButton->setCursor(Qt::PointingHandCursor);
        connect(m_conferenceButton, &QZKLabel::clicked, this, &ChatWidget::createConferenceRoom);
        row->addWidget(m_conferenceButton);
    }

    m_menuButton = new QZKLabel(m_header);
    m_menuButton->setObjectName(QStringLiteral("btn_combo_box"));
    m_menuButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_menuButton);
    connect(m_menuButton, &QZKLabel::clicked, this, &ChatWidget::openMenu);

    layout->addWidget(m_header);
    // The footer's controls do not exist yet at this point, so retranslate has to test them for
    // null.
    retranslate();
}

QWidget *ChatWidget::drawChatHeader(QWidget *parent)
{
    auto *title = new QWidget(parent);
    title->setObjectName(QStringLiteral("chat_title"));
    // Short of room (a narrow window, large text) the name is served first:
    // the member count beside it is shortened, then the name, never the
    // window made wider.
    auto *row = new FirstServedRowLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    m_nameLabel = new ElidingLabel(title);
    m_nameLabel->setObjectName(QStringLiteral("chat_name"));
    m_nameLabel->setTextFormat(Qt::PlainText); // chat names come from other users
    m_countLabel = new ElidingLabel(title);
    m_countLabel->setObjectName(QStringLiteral("chat_num_users"));
    m_countLabel->setTextFormat(Qt::PlainText);
    row->addWidget(m_nameLabel);
    row->addWidget(m_countLabel);
    if (m_chat)
        m_nameLabel->setText(m_chat->name());
    setMemberCount();
    return title;
}

void ChatWidget::drawFooter(QVBoxLayout *layout, QWidget *parent)
{
    m_footer = new QWidget(parent);
    m_footer->setObjectName(QStringLiteral("messanger_footer"));
    m_footer->setStyleSheet(
        KitStyle::readStyleSheet(SharedDefaults::styleSheetPath(QStringLiteral("message_footer.qss"))));
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(0, 0, 0, 0);

    m_sendFileButton = new QZKLabel(m_footer);
    m_sendFileButton->setObjectName(QStringLiteral("send_file"));
    m_sendFileButton->setCursor(Qt::PointingHandCursor);
    connect(m_sendFileButton, &QZKLabel::clicked, this, &ChatWidget::sendFile);
    row->addWidget(m_sendFileButton, 1, Qt::AlignBottom);

    m_editor = new ZKTextEdit(m_footer);
    m_editor->setObjectName(QStringLiteral("text_field"));
    m_editor->setMaximumHeight(170);
    // Pasted formatting is dropped on entry; sendMessageEnter reads plain text only.
    m_editor->setAcceptRichText(false);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes on to the next control, as everywhere else in the window.
    m_editor->setTabChangesFocus(true);
    connect(m_editor, &ZKTextEdit::sgReturnPressed, this, &ChatWidget::sendMessageEnter);
    // Files pasted are sent once confirmed; files dropped on the editor as on the pane.
    connect(m_editor, &ZKTextEdit::filesPasted, this, [this](const QMimeData *data) {
        if (m_chat)
            m_transfer->offerPasted(data);
    });
    connect(m_editor, &ZKTextEdit::filesDropped, this, [this](const QMimeData *data) {
        if (m_chat)
            m_transfer->sendDropped(data);
    });
    row->addWidget(m_editor, 1, Qt::AlignBottom);
    // "@" offers the chat's members.
    m_mentions = new MentionPicker(m_editor, [chat = QPointer<ZK_Chat>(m_chat)] {
        // The picker gets a function and not a finished list, so members who join or leave later
        // are taken into account. The user and records of another type are left out, and the rest
        // are sorted by name in the locale's order.
        QVector<MentionPicker::Member> members;
        if (!chat)
            return members;
        for (ZKModelAbstract *member : chat->members()) {
            const auto *user = qobject_cast<ZK_User *>(member);
            if (user && !user->isMe())
                members.append({user->name().trimmed(), user->login()});
        }
        std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
            return QString::localeAwareCompare(a.name, b.name) < 0;
        });
        return members;
    });

    m_sendButton = new QZKLabel(m_footer);
    m_sendButton->setObjectName(QStringLiteral("btn_msg"));
    m_sendButton->setCursor(Qt::PointingHandCursor);
    connect(m_sendButton, &QZKLabel::clicked, this, &ChatWidget::sendMessageEnter);
    row->addWidget(m_sendButton, 1, Qt::AlignBottom);
    // The header's earlier naming round ran before these controls were made, so the round is
    // repeated for them.
    nameControls();

    layout->addWidget(m_footer);
}

// Sets the texts that are made in code: first from drawHeader, then after each language change. A
// new control with a translated text needs its line here.
void ChatWidget::retranslate()
{
    m_callButton->setToolTip(tr("Груповой звонок"));
    if (m_conferenceButton)
        m_conferenceButton->setToolTip(tr("Конференция"));
    m_menuButton->setToolTip(tr("Меню чата"));
    if (m_sendFileButton)
        m_sendFileButton->setToolTip(tr("Отправить файл"));
    if (m_sendButton)
        m_sendButton->setToolTip(tr("Отправить сообщение"));
    nameControls();
    // Only a footer waiting for its key shows a placeholder; unlockFooter leaves it empty, and it
    // must stay so here.
    if (m_editor && m_awaitingKey)
        m_editor->setPlaceholderText(tr("Идёт запрос ключа у владельца чата"));
    if (m_countLabel)
        setMemberCount();
    // The transfer was handed these texts when it was built, so it has to be given them anew in
    // the new language.
    if (m_transfer)
        m_transfer->setTexts({tr("Выберете файл для загрузки"), tr("Нет")});
}

void ChatWidget::nameControls()
{
    // The picture buttons are named by their tooltips' texts.
    const auto name = [](QZKLabel *button, const QString &text) {
        if (button)
            button->setAccessibleName(text);
    };
    name(m_callButton, tr("Груповой звонок"));
    name(m_conferenceButton, tr("Конференция"));
    name(m_menuButton, tr("Меню чата"));
    name(m_sendFileButton, tr("Отправить файл"));
    name(m_sendButton, tr("Отправить сообщение"));
    if (m_editor)
        m_editor->setAccessibleName(tr("Сообщение"));
}

void ChatWidget::setReadingOrder()
{
    // The Tab chain in reading order: the header's buttons, the history,
    // then the editor's row (the history view is built before the rest).
    QList<QWidget *> order;
    for (QWidget *widget :
         std::initializer_list<QWidget *> {m_callButton, m_conferenceButton, m_menuButton, m_view->cursor(),
                                           m_sendFileButton, m_editor, m_sendButton})
        if (widget)
            order << widget;
    // The links are set from front to back, each control placed after the one before it. Without a
    // conference button there are six controls and five links, and the call button leads straight
    // to the menu button.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void ChatWidget::changeEvent(QEvent *event)
{
    // A change event can arrive while the constructor is still running. The footer is built after
    // the header, so once it exists the header's buttons, which retranslate uses untested, exist
    // as well.
    if (event->type() == QEvent::LanguageChange && m_footer)
        retranslate();
    QWidget::changeEvent(event);
}

QString ChatWidget::memberCountText() const
{
    return tr("%n собеседников", nullptr, m_chat ? m_chat->members().size() : 0);
}

void ChatWidget::setMemberCount()
{
    m_countLabel->setText(memberCountText());
    // Short of room the number alone.
    m_countLabel->setShortText(QString::number(m_chat ? m_chat->members().size() : 0));
}

void ChatWidget::lockFooterForKey()
{
    m_footer->setEnabled(false);
    m_editor->setPlaceholderText(tr("Идёт запрос ключа у владельца чата"));
    // The key is requested once per lock. Further calls, such as another try to send, only disable
    // the footer again until unlockFooter clears the flag.
    if (m_awaitingKey)
        return;
    m_awaitingKey = true;
    if (m_chatId != 0)
        m_services.client->requestChatGK(m_chatId);
}

void ChatWidget::unlockFooter()
{
    // Clearing the flag is what lets a later lock request a key again.
    m_awaitingKey = false;
    m_footer->setEnabled(true);
    m_editor->setPlaceholderText(QString());
}

void ChatWidget::fillMenu()
{
    // The call to settingsMenu makes m_menu on first use, and the lines below rely on it. Clearing
    // removes the actions but not the sub-menu widgets, hence the delete that follows. It takes
    // direct children only, since deeper menus go with their parents and would be deleted twice.
    settingsMenu()->clear();
    // Sub-menus of the last fill go with it.
    qDeleteAll(m_menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));
    // The number is what chatMenuItemClicked switches on, so the two places must change together.
    // The position in the menu carries no meaning: 7 stands before 5.
    const auto add = [this](const QString &text, int data) {
        QAction *action = m_menu->addAction(text);
        action->setData(data);
    };
    // Ownership is looked at on each opening, so a change of owner shows the next time. With the
    // chat gone the entry for leaving appears, but chatMenuItemClicked then ignores the click.
    if (m_chat && m_chat->ownerId() == m_myId) {
        add(tr("Редактировать чат"), 1);
        add(tr("Удалить чат"), 2);
    } else {
        add(tr("Покинуть чат"), 3);
    }
    add(tr("Очистить переписку"), 4);
    add(tr("Пометить как прочитанное"), 7);
    QuietMenuEntries::add(m_menu, m_services.quiet,
                          [chat = QPointer<ZK_Chat>(m_chat)] { return chat.data(); });
    add(tr("Информация о чате"), 5);
    add(tr("Файлы чата"), 6);
}

void ChatWidget::openMenu()
{
    fillMenu();
    // popup, not exec: no nested event loop that could outlive the pane.
    m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, 50)));
}

void ChatWidget::askThen(const QString &title, const QString &text, void (ChatWidget::*signal)(int))
{
    UserPrompt::question(this, QMessageBox::Question, title, text,
                         {{tr("Да"), QMessageBox::YesRole}, {tr("Нет"), QMessageBox::NoRole}}, this,
                         [this, signal](int index) {
                             // The index counts the buttons in the order given, so 0 is the "Да"
                             // button. The chat is tested again because it may have gone while the
                             // question was open.
                             if (index == 0 && m_chat)
                                 emit(this->*signal)(m_chatId);
                         });
}

void ChatWidget::chatMenuItemClicked(QAction *item)
{
    if (!item || !m_chat)
        return;
    bool ok = false;
    const int choice = item->data().toInt(&ok);
    // An action whose data is not a number is not one of the numbered entries that fillMenu adds,
    // so it is left alone.
    if (!ok)
        return;
    switch (choice) {
    case 1:
        emit sgEditChatRequest(m_chat);
        break;
    case 2:
        askThen(tr("Удалить чат"), tr("Вы уверены, что хотите удалить чат?\nЭто действие нельзя отменить"),
                &ChatWidget::sgRemoveChat);
        break;
    case 3:
        // Leaving and deleting emit the same signal; only the question put to the user differs.
        askThen(tr("Покинуть чат"), tr("Вы уверены, что хотите покинуть чат?"), &ChatWidget::sgRemoveChat);
        break;
    case 4:
        askThen(tr("Очистить переписку"), tr("Вы уверены, что хотите очистить историю переписки?"),
                &ChatWidget::sgClearChat);
        break;
    case 5:
        openChatInfo();
        break;
    case 6:
        filesPanel()->show();
        m_conversationArea->hide();
        break;
    case 7:
        // The list is empty on purpose: no single message is named. sendReadMarks does not emit an
        // empty list, so the two cases can be told apart by the receiver.
        emit sgMarkReaded(m_chatId, QList<int>());
        break;
    default:
        break;
    }
}

void ChatWidget::openChatInfo(QWidget *returnTo)
{
    QWidget *focused = returnTo ? returnTo : QApplication::focusWidget();
    // A second call while the page is open and holds the keyboard must keep the first opener, or
    // the way back would lead to a control on the page itself. When nothing has the focus the
    // opener becomes null, and the menu button is used on return.
    if (!m_info || !m_info->isVisibleTo(this) || !m_info->isAncestorOf(focused))
        m_infoOpener = focused;
    // This call makes the panel if need be, so m_info can be used directly below.
    infoPanel()->show();
    m_conversationArea->hide();
    // The keyboard starts on its way back (the menu's button went with the
    // conversation), as on the security code's page; a pane not on show yet
    // gives it there once shown.
    if (isVisible())
        m_info->backButton()->setFocus(Qt::OtherFocusReason);
}

void ChatWidget::menuButtonTakesFocus()
{
    if (m_menuButton && m_menuButton->isVisible())
        m_menuButton->setFocus(Qt::OtherFocusReason);
}

// Closes whichever page is open, the file page as well, and brings the conversation back. Either
// page may never have been built, hence the null tests. The keyboard is left to the caller.
void ChatWidget::closeChatInfo()
{
    if (m_info)
        m_info->hide();
    if (m_files)
        m_files->hide();
    m_conversationArea->show();
}

void ChatWidget::updateChat()
{
    if (!m_chat)
        return;
    setMemberCount();
    m_nameLabel->setText(m_chat->name());
}

void ChatWidget::sendMessageEnter()
{
    // The trimmed text goes back into the editor before any test, so blank input empties it and a
    // text that cannot leave yet stays there trimmed.
    const QString text = m_editor->toPlainText().trimmed();
    m_editor->setPlainText(text);
    if (text.isEmpty())
        return;
    // The typed text stays until it can really leave.
    if (!m_chat)
        return;
    if (m_chat->lastGroupKey().isEmpty()) {
        qCInfo(lcChatWidget) << "no key for chat" << m_chatId << "yet; the text stays in the editor";
        lockFooterForKey();
        return;
    }
    // An open link alone is not enough, since m_sync may still count it as down. The text is not
    // queued: the user sends it again later.
    if (!m_services.client->isLinkOpen() || !m_sync.linkUp()) {
        qCInfo(lcChatWidget) << "the server link is down; the text stays in the editor";
        return;
    }
    // If a key has to be made first, this method runs again once it is there. It then reads the
    // editor afresh, so changes typed meanwhile are sent, and repeats the tests above.
    if (!readyToWrite([this] { sendMessageEnter(); }))
        return;
    m_editor->clear();
    sendMessage(text);
}

// True means the caller goes on at once and go is not used. False means either a refusal, with go
// dropped, or a wait, with go kept and run once the new key is made. A caller must not send
// anything itself after false.
bool ChatWidget::readyToWrite(std::function<void()> go)
{
    if (!m_chat)
        return false;
    switch (m_services.crypt->writeKeyState(m_chat)) {
    case ZK_Crypt::WriteKeyState::Ready:
        m_chat->setWriteVersion(m_services.crypt->writeKey(m_chat).version);
        return true;
    case ZK_Crypt::WriteKeyState::NoKeys:
        return true; // what goes without a key says so itself
    case ZK_Crypt::WriteKeyState::NotOwner:
        // The callback is dropped here, so nothing is sent later by itself. For a typed text that
        // is no loss, as sendMessageEnter clears the editor only after a true answer.
        qCWarning(lcChatWidget) << "chat" << m_chatId
                                << ": no key version a member vouched for; nothing sent";
        UserPrompt::warning(this, tr("Сообщение не отправлено"), notVouchedText(), dressKeyWarning);
        return false;
    case ZK_Crypt::WriteKeyState::MakeOwn:
        break;
    }
    // One key for everything that waits for it (a text and a file at once).
    m_ownKeyWaiters.push_back(std::move(go));
    // Only the first waiter starts the making of a key. If a text and then a file come in, the
    // text finds a size of 1 and goes on, the file finds 2 and returns, and both run from the one
    // answer below.
    if (m_ownKeyWaiters.size() > 1)
        return false;
    QPointer<ChatWidget> guard(this);
    m_services.crypt->makeWriteKey(m_chat, this, [guard](bool made) {
        if (!guard)
            return;
        // The list is emptied before the waiters run. One that calls readyToWrite again and has to
        // wait then starts a new request as the first entry, and does not alter the vector being
        // walked.
        const std::vector<std::function<void()>> waiters = std::exchange(guard->m_ownKeyWaiters, {});
        if (made) {
            for (const auto &go : waiters)
                go();
            return;
        }
        // The waiters were taken out above, so a failure drops all of them and the next attempt
        // begins with an empty list.
        qCWarning(lcChatWidget) << "chat" << guard->m_chatId
                                << ": no key version of the client's own; nothing sent";
        UserPrompt::warning(
            guard, tr("Сообщение не отправлено"),
            tr("Сервер не принял новый ключ чата, а ключом, который он выдал сам, мессенджер не "
               "шифрует. Сообщение осталось в поле ввода: попробуйте ещё раз."),
            dressKeyWarning);
    });
    return false;
}

// Returns an empty string when the text was passed on or waits for a key, and otherwise the reason
// to show the user. The optional waiting flag tells the first two apart.
QString ChatWidget::forwardText(const QString &text, bool *waiting)
{
    // Set before the first return, so that a refusal never leaves the caller's variable unset.
    if (waiting)
        *waiting = false;
    if (!m_chat)
        return tr("чата больше нет");
    if (!m_services.client->isLinkOpen() || !m_sync.linkUp())
        return tr("нет связи с сервером");
    switch (m_services.crypt->writeKeyState(m_chat)) {
    case ZK_Crypt::WriteKeyState::NoKeys: {
        // The chat's keys are asked for; the text goes once they are there, through these checks again.
        QPointer<ChatWidget> guard(this);
        m_services.crypt->getChatKey(
            m_chat,
            [guard, text] {
                if (!guard)
                    return;
                // The second pass runs only if a key really came; without this test a failed fetch
                // could lead back into this branch and ask again. It is called without the waiting
                // pointer, since the caller's variable may no longer exist by then.
                const QString reason = guard->m_chat && !guard->m_chat->lastGroupKey().isEmpty()
                    ? guard->forwardText(text)
                    : tr("ключа чата нет");
                // The caller got its empty answer long ago, so a refusal at this late point can
                // only be shown to the user directly.
                if (!reason.isEmpty())
                    UserPrompt::warning(guard, tr("Пересылка"),
                                        tr("Не переслано в «%1»: %2.")
                                            .arg(guard->m_chat ? guard->m_chat->name() : QString(), reason));
            },
            this);
        if (waiting)
            *waiting = true;
        return {};
    }
    case ZK_Crypt::WriteKeyState::NotOwner:
        qCWarning(lcChatWidget) << "chat" << m_chatId
                                << ": no key version a member vouched for; nothing forwarded";
        return tr("ключ чата выдан сервером, и никто из участников за него не поручился");
    case ZK_Crypt::WriteKeyState::Ready:
    case ZK_Crypt::WriteKeyState::MakeOwn:
        break;
    }
    if (m_chat->lastGroupKey().isEmpty())
        return tr("ключа чата нет");
    // Only the Ready and MakeOwn states get this far, so a false answer means that the text waits
    // for the new key, not that it was refused.
    if (readyToWrite([this, text] { sendMessage(text); }))
        sendMessage(text);
    else if (waiting)
        *waiting = true;
    return {};
}

QString ChatWidget::forwardFile(const QString &author, const QString &path, bool *waiting)
{
    // A text with the author and the file's name goes ahead of the file. If that text is refused
    // the file is not sent either, and the caller gets the text's reason.
    const QString reason = forwardText(ForwardedText::make(author, QFileInfo(path).fileName()), waiting);
    if (reason.isEmpty())
        m_transfer->send(path);
    return reason;
}

void ChatWidget::dressKeyWarning(QWidget *box)
{
    // The conversation's dialogs' look in the palette's colours, not the
    // desktop style's (whose buttons carry icons of their own).
    box->setObjectName(QStringLiteral("keyWarningBox"));
    box->setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Chat/ConversationDialogs.qss"))));
    // The buttons are dressed one by one: clearing an icon is a property of the button, and
    // repolishing makes the new style sheet take hold on it.
    for (auto *button : box->findChildren<QPushButton *>()) {
        button->setIcon(QIcon());
        KitStyle::repolish(button);
    }
}

QString ChatWidget::notVouchedText()
{
    return tr("Ключ этого чата выдан сервером, и никто из участников за него не поручился, поэтому "
              "мессенджер им не шифрует. Писать в чат можно будет, когда владелец чата напишет в него. "
              "Сообщение осталось в поле ввода.");
}

void ChatWidget::sendMessage(const QString &msg)
{
    if (!m_chat)
        return;
    // The key is read once and its version travels with the callback. If version 4 sealed the
    // pieces they are announced as version 4, even when a newer key arrives before the worker is
    // done.
    const ZK_Crypt::WriteKey key = m_services.crypt->writeKey(m_chat);
    if (!key.isValid())
        return;
    const QStringList pieces = OutgoingText::pieces(msg);
    // Signed on the crypto worker; the pieces leave in order when they are sealed.
    m_services.crypt->sealTexts(
        m_chat, true, pieces, key, this, [this, pieces, version = key.version](const QStringList &sealed) {
            for (int i = 0; i < sealed.size() && i < pieces.size(); ++i) {
                // An empty result stands for a piece that was not sealed; it is skipped without a
                // row and the rest still leave. With three pieces and the second one empty, the
                // first and third are sent.
                if (sealed.at(i).isEmpty())
                    continue;
                emit newMessage(m_chatId, sealed.at(i), version);
                // Shown as the user's own row until the server confirms it.
                m_view->addMessage(m_adapter->ownText(
                    m_sync.addOwnText(sealed.at(i), pieces.at(i), m_newestShownId), pieces.at(i)));
            }
        });
}

// Sends a text to the user's own conversation. The own record plays the part of the chat here: its
// key seals the text and its id goes out with the signal.
void ChatWidget::saveToFavorites(const QString &msg)
{
    ZK_User *me = m_services.contacts->ownRecord();
    if (!me)
        return;
    // The own record is looked up again inside, since this may run after a wait for a key, when
    // the earlier pointer could be out of date.
    const auto send = [this, msg] {
        ZK_User *own = m_services.contacts->ownRecord();
        if (!own)
            return;
        const ZK_Crypt::WriteKey key = m_services.crypt->writeKey(own);
        if (!key.isValid())
            return;
        // The text goes as a single item and is not cut into pieces, so one result is all there is
        // to look at.
        m_services.crypt->sealTexts(own, false, {msg}, key, this,
                                    [this, id = own->id(), version = key.version](const QStringList &sealed) {
                                        if (!sealed.isEmpty() && !sealed.first().isEmpty())
                                            emit newFavoritesMessage(id, sealed.first(), version);
                                    });
    };
    if (m_services.crypt->writeKeyState(me) == ZK_Crypt::WriteKeyState::Ready) {
        send();
        return;
    }
    // Three cases: a key ready for writing sends at once, a key that may not be written under has
    // a new one made first, and no key at all has the keys fetched. When making the key fails
    // nothing is sent.
    if (!me->lastGroupKey().isEmpty()) {
        m_services.crypt->makeWriteKey(me, this, [send](bool made) {
            if (made)
                send();
        });
        return;
    }
    // The answer is dropped when the pane is gone first.
    m_services.crypt->getGroupKey(me, send, this);
}

void ChatWidget::onReply(const QString &text)
{
    // The quote goes above what was already typed: quote "A" and draft "B" give "A", a line break
    // and "B". The cursor then moves to the end, ready for the answer.
    m_editor->setPlainText(text + QLatin1Char('\n') + m_editor->toPlainText());
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editor->moveCursor(QTextCursor::End);
}

void ChatWidget::markUnread()
{
    // What is in sight now is seen (its marks join the queue), then the queue leaves.
    m_view->reading()->check();
    // If onRecordsSeen has already emptied the queue by now, this emits nothing.
    sendReadMarks(m_readQueue);
}

void ChatWidget::onRecordsSeen(const QVector<BaseMessage *> &records)
{
    // The others' messages, key requests and hand-overs, and a message that
    // could not be decrypted (it counts like any other).
    for (const BaseMessage *record : records) {
        // The kind is tested before the cast, which is valid for user messages only. The user's
        // own messages are left out, as they need no read mark.
        const bool others = record->kind() == BaseMessage::User
            && static_cast<const BaseUserMessage *>(record)->senderId() != m_myId;
        if (others || dynamic_cast<const SystemGkSentMessage *>(record)
            || dynamic_cast<const SystemGkRequestMessage *>(record)
            || dynamic_cast<const SystemUndecryptedMessage *>(record))
            m_readQueue.append(record->id());
    }
    sendReadMarks(m_readQueue);
}

// Empties the given list in batches of at most kReadMarkBatch ids. Were that 100, then 250 ids
// would leave as 100, 100 and 50. An empty list emits nothing.
void ChatWidget::sendReadMarks(QList<int> &ids)
{
    while (!ids.isEmpty()) {
        const QList<int> batch = ids.mid(0, kReadMarkBatch);
        // The batch leaves the list before the signal goes out, so a slot that leads back here
        // finds only ids not yet sent.
        ids.erase(ids.begin(), ids.begin() + batch.size());
        emit sgMarkReaded(m_chatId, batch);
    }
}

// Shows one live message. If it cannot be converted, the chat's keys are fetched once and the same
// event comes back with callbackCall set. That second pass skips the holding queue, and if it
// fails too the message is shown through getMessages rather than asked for again.
void ChatWidget::messageReceive(QJsonObject *event, bool markreaded, bool callbackCall)
{
    qCInfo(lcChatWidget).noquote() << "void ChatWidget::messageReceive(QJsonObject*, bool, bool)"
                                   << eventText(event) << flag(markreaded) << flag(callbackCall);
    if (!event || !m_chat)
        return;
    // Until the refresh after a lost link has brought what came meanwhile,
    // live messages wait behind it, so that the order stays (the server
    // sends what it held for the session before the link counts as back).
    if (!callbackCall && (m_sync.refreshing() || !m_sync.linkUp())) {
        m_sync.hold(*event, markreaded);
        return;
    }
    // Tested before markUnread, so a repeated message has no effect at all, not even on the read
    // marks.
    if (isShown(QuorvelCommon::Json::toIdOrZero(event->value(QLatin1String("msg_id")))))
        return;
    // Its row is read once seen (also when it cannot be decrypted).
    if (markreaded)
        markUnread();
    // Such a message belongs above rows that are not loaded yet. Adding it now would put it next
    // to messages it did not stand beside.
    if (const int id = QuorvelCommon::Json::toIdOrZero(event->value(QLatin1String("msg_id")));
        ConversationCatchUp::comesWithOlderPage(*m_model, m_adapter->getOldestMessageId(), id)) {
        qCInfo(lcChatWidget) << "message" << id << "of chat" << m_chatId
                             << "is older than the pages shown; a page brings it";
        return;
    }
    try {
        // A null record means there is nothing to show, which is not a failure: only an exception
        // leads on to the fetching of keys.
        if (BaseMessage *record = m_adapter->getMessage(event))
            addLive(record, *event);
        return;
    } catch (const std::exception &error) {
        qCInfo(lcChatWidget) << "message of chat" << m_chatId << "not decrypted:" << error.what();
    }
    if (!callbackCall) {
        // The event belongs to the caller and may be gone when the keys arrive, so the retry works
        // on a copy. The chat is remembered too, and the retry is dropped if it is no longer the
        // pane's.
        const QJsonObject copy = *event;
        const QPointer<ZK_Chat> chat = m_chat;
        m_services.crypt->getChatKey(
            m_chat,
            [this, copy, chat, markreaded] {
                if (!chat || chat != m_chat)
                    return;
                QJsonObject again = copy;
                messageReceive(&again, markreaded, true);
            },
            this);
        return;
    }
    // Still not readable after the keys came: shown as such, not lost.
    for (BaseMessage *record : m_adapter->getMessages(QJsonArray {*event}, false))
        addLive(record, *event);
}

// The common path of requestGK and GKSent. Unlike messageReceive it neither holds the event back
// nor fetches keys: an event that cannot be converted is logged and left out.
void ChatWidget::addKeyEvent(QJsonObject *event, bool markreaded)
{
    if (!event || !m_chat)
        return;
    BaseMessage *record = nullptr;
    try {
        record = m_adapter->getMessage(event);
    } catch (const std::exception &error) {
        qCInfo(lcChatWidget) << "key event of chat" << m_chatId << "not converted:" << error.what();
        return;
    }
    if (!record)
        return;
    // The row goes in before markUnread, so that it is among the rows checked for being in sight.
    m_view->addMessage(record);
    if (markreaded)
        markUnread();
}

void ChatWidget::requestGK(QJsonObject *event, bool markreaded)
{
    qCInfo(lcChatWidget).noquote() << "void ChatWidget::requestGK(QJsonObject*, bool)" << eventText(event)
                                   << flag(markreaded);
    addKeyEvent(event, markreaded);
}

void ChatWidget::GKSent(QJsonObject *event, bool markreaded)
{
    qCInfo(lcChatWidget).noquote() << "void ChatWidget::GKSent(QJsonObject*, bool)" << eventText(event)
                                   << flag(markreaded);
    addKeyEvent(event, markreaded);
}

// Loads the first page, started by the constructor's timer. openAtMessage may have been called
// before the timer fired, so the walk to the first unread message begins only if no page is loaded
// and no other walk or search is under way.
void ChatWidget::loadHistory()
{
    // Asked for once the link is back.
    if (!m_sync.linkUp()) {
        m_olderWanted = true;
        return;
    }
    m_olderWanted = false;
    // A chat with unread messages opens at the first of them.
    if (m_adapter->getOldestMessageId().isEmpty() && m_chat && !m_opening->isWalking()
        && !m_around->isSeeking())
        m_opening->atFirstUnread(m_chat->unreadCount(), m_myId);
    if (m_model->checkAndSetReadyToLoad())
        askPage(ConversationSync::Page::Older, m_adapter->getOldestMessageId());
}

void ChatWidget::onNeedMoreMessages()
{
    if (!m_sync.linkUp()) {
        m_olderWanted = true;
        return;
    }
    const QString oldest = m_adapter->getOldestMessageId();
    // Nothing older to ask for, or asked for already.
    if (oldest == m_oldestRequestedId || !m_model->canLoad() || !m_model->checkAndSetReadyToLoad())
        return;
    m_olderWanted = false;
    // Remembering the id blocks a repeat: while the page is on its way the oldest id stays the
    // same, and further scrolling stops at the test above.
    m_oldestRequestedId = oldest;
    askPage(ConversationSync::Page::Older, oldest);
}

void ChatWidget::loadMessages(const QJsonArray &items, bool callbackCall)
{
    qCInfo(lcChatWidget) << "void ChatWidget::loadMessages(QJsonArray, bool)" << flag(callbackCall);
    // The answer is matched to its request by m_sync: a refresh page is merged with the rows at
    // the new end, any other page goes on top as older history.
    if (m_sync.answered() == ConversationSync::Page::Newest)
        mergeRefreshPage(items);
    else
        loadOlderPage(items);
}

// Puts one older page into the view. Own texts already on screen are settled first, then records
// shown before are dropped, and the rest go in as one block. Finally the walk to the first unread
// message and the search for a given one are told, and either may ask for the next page.
void ChatWidget::loadOlderPage(const QJsonArray &items)
{
    m_model->prepareToLoadHistory();
    QVector<BaseMessage *> records;
    // What the page brings is read once the reader has seen it.
    const QVector<BaseMessage *> converted = m_adapter->getMessages(items, false);
    // An own text the page brings before its echo takes the place of its row.
    const QVector<BaseMessage *> others = ConversationCatchUp::settleOwnTexts(
        m_sync, *m_model, items, m_myId, converted, [this](BaseMessage *record) {
            m_liveIds.insert(record->id());
            noteShown(record);
        });
    for (BaseMessage *record : others) {
        // A message that came live while its page was on the way is shown once.
        if (isShown(record->id())) {
            // The converted records belong to this method until the view takes them, so a
            // duplicate has to be freed here.
            delete record;
            continue;
        }
        noteShown(record);
        records.append(record);
    }
    const QString oldest = m_adapter->getOldestMessageId();
    // The comparison of ids keeps this from going round in circles: a page that brought no older
    // id would only be asked for again in the same words.
    if (records.isEmpty() && !others.isEmpty() && oldest != m_oldestRequestedId && m_sync.linkUp()) {
        // The whole page is on screen already: the next older one, not the end.
        m_oldestRequestedId = oldest;
        askPage(ConversationSync::Page::Older, oldest);
        return;
    }
    // The rows go in before the two pageApplied calls, which look for their message among the rows
    // now held.
    m_view->loadMoreMessages(records);
    // Opening at the first unread message or at a found one: older pages until it is held.
    const bool openingWantsMore = m_opening->pageApplied(items);
    m_around->pageApplied();
    // The search just before may have asked for a page already. The loading test keeps the walk
    // from asking for a second one.
    if (openingWantsMore && !m_model->isLoading())
        onNeedMoreMessages();
}

void ChatWidget::openQuoted(int replyId)
{
    // Only one of the two may steer the view, so the walk to the first unread message ends when
    // the reader jumps to a quote.
    m_opening->stop();
    m_focusFound = true;
    m_around->seekQuoteOf(replyId);
}

void ChatWidget::openAtMessage(int messageId, bool takeFocus)
{
    // Not at the first unread message as well: the found one is where it opens.
    m_opening->stop();
    m_focusFound = takeFocus;
    m_around->seek(messageId);
}

void ChatWidget::clearHistory()
{
    m_opening->stop();
    m_adapter->clear();
    m_model->clear();
    // Read after the adapter was cleared, so both ids are equal again. onNeedMoreMessages
    // therefore asks for nothing until a new message changes the adapter's oldest id.
    m_oldestRequestedId = m_adapter->getOldestMessageId();
    m_liveIds.clear();
    m_sync.clear();
    m_newestShownId = 0;
}

void ChatWidget::resetView()
{
    m_view->returnVirginity();
}

void ChatWidget::removeMessage(int id)
{
    m_model->deleteMessage(id);
}

void ChatWidget::showEvent(QShowEvent *event)
{
    markUnread();
    if (m_chat && m_chat->unreadCount() != 0)
        m_services.contacts->countSumUnread();
    event->accept();
    takeKeyboard();
    QWidget::showEvent(event);
}

void ChatWidget::takeKeyboard()
{
    // isVisibleTo asks whether the page would show along with the pane, so the answer holds even
    // while the pane itself is not on screen.
    if (m_info && m_info->isVisibleTo(this))
        m_info->backButton()->setFocus(Qt::OtherFocusReason);
    else
        m_editor->setFocus(Qt::OtherFocusReason);
}

ZK_User *ChatWidget::member(int userId) const
{
    if (!m_chat)
        return nullptr;
    // People who are not contacts are kept in a second place, known through chats only, so both
    // are searched. A hit alone is not enough: the record must also be in this chat's member list.
    ZK_User *user = m_services.contacts->findUserById(userId);
    if (!user)
        user = m_services.contacts->findOnlyForChatUser(userId);
    if (!user || !m_chat->members().contains(user))
        return nullptr;
    return user;
}

// Hands the chat's keys to one member. A changed key is put to the user first, and a yes starts
// the method again from the top. A member without a valid public key has it fetched, and
// handOverKeys finishes the work in either case.
void ChatWidget::sendKeysTo(int userId)
{
    ZK_User *user = member(userId);
    if (!user) {
        qCWarning(lcChatWidget) << "keys of chat" << m_chatId << "not handed to" << userId << ": no member";
        return;
    }
    // A member whose key changed is asked about first.
    if (!KeyChangeNotice::needingNotice(*m_services.crypt, {user}).isEmpty()) {
        KeyChangeNotice::confirm(this, *m_services.crypt, {user}, this, [this, userId](bool proceed) {
            if (proceed)
                sendKeysTo(userId);
        });
        return;
    }
    if (user->isValidKey()) {
        handOverKeys(userId);
        return;
    }
    m_services.crypt->getPublicKey(
        user, [this, userId] { handOverKeys(userId); }, this);
}

void ChatWidget::handOverKeys(int userId)
{
    // Looked up again: the store may have been reloaded while the key was fetched.
    ZK_User *user = member(userId);
    if (!user || !m_chat)
        return;
    // The key just fetched may be one the user has not seen: asked about first.
    if (!KeyChangeNotice::needingNotice(*m_services.crypt, {user}).isEmpty()) {
        // Back to the start, where the question is asked. The keys go out only on a pass that
        // finds no notice needed.
        sendKeysTo(userId);
        return;
    }
    const auto wrapped
        = KeyHandOver::wrapFor(*m_services.crypt, user, m_services.crypt->writableVersions(m_chat));
    // Two different failures: no result at all means the member's public key could not be used,
    // while an empty result, tested below, means there is no key version to hand over.
    if (!wrapped) {
        qCWarning(lcChatWidget) << "keys of chat" << m_chatId << "not handed to" << userId
                                << ": no usable public key";
        UserPrompt::warning(this, tr("Ключи не переданы"),
                            tr("Для ключа участника сейчас ничего нельзя зашифровать. "
                               "Попросите его запросить ключи ещё раз."));
        return;
    }
    if (wrapped->isEmpty()) {
        qCWarning(lcChatWidget) << "chat" << m_chatId << "has no keys to hand to" << userId;
        UserPrompt::warning(this, tr("Ключи не переданы"),
                            tr("Передать нечего: мессенджер передаёт только ключи, которые создал сам или "
                               "которые участник чата подтвердил подписью."));
        return;
    }
    emit sgSendGKToUser(m_chatId, userId, *wrapped);
}

void ChatWidget::createConferenceRoom()
{
    if (!m_chat)
        return;
    // Made on the first request and used again for later ones; the pane owns it.
    if (!m_conferenceNetwork)
        m_conferenceNetwork = new QNetworkAccessManager(this);
    auto *request = new ConferenceRoomRequest(m_conferenceNetwork, m_services.parameters->getBbbServer(),
                                              ConferenceRoomRequest::chatRoomId(m_chatId),
                                              ConferenceRoomRequest::roomName(m_chat->name()),
                                              kConferenceStatuses, this);
    // The link arrives some time later, so the chat is tested again. The invitation then goes out
    // as an ordinary chat message.
    connect(request, &ConferenceRoomRequest::linkReady, this, [this](const QString &link) {
        if (m_chat)
            sendMessage(ConferenceRoomRequest::invitationText() + link);
    });
}

void ChatWidget::sendFile()
{
    m_transfer->chooseAndSend();
}

void ChatWidget::sendLocalFile(const QString &path)
{
    m_transfer->send(path);
}

void ChatWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag that is not accepted here leads to no dropEvent, so unsuitable data is turned away
    // before it is dropped.
    if (ConversationFiles::acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
}

void ChatWidget::dropEvent(QDropEvent *event)
{
    if (m_chat)
        m_transfer->sendDropped(event->mimeData());
    event->acceptProposedAction();
    event->accept();
}

void ChatWidget::fileUploadComplete(const QJsonObject &obj, int fileUploadMsgID)
{
    if (!m_chat)
        return;
    m_transfer->uploadCompleted(obj, fileUploadMsgID);
}

void ChatWidget::fileReceive(QJsonObject *event, bool markreaded)
{
    qCInfo(lcChatWidget).noquote() << "void ChatWidget::fileReceive(QJsonObject*, bool)" << eventText(event)
                                   << flag(markreaded);
    if (!event || !m_chat)
        return;
    // An own file coming back marks what is in sight as read as well, whatever markreaded says:
    // the user was evidently active in the chat.
    const int from = QuorvelCommon::Json::toIdOrZero(event->value(QLatin1String("from")));
    const int id = QuorvelCommon::Json::toIdOrZero(event->value(QLatin1String("msg_id")));
    // Its row is read once seen.
    if (markreaded || from == m_myId)
        markUnread();
    BaseMessage *record = nullptr;
    try {
        record = m_adapter->getMessage(event);
    } catch (const std::exception &error) {
        qCInfo(lcChatWidget) << "file message" << id << "of chat" << m_chatId
                             << "not converted:" << error.what();
        return;
    }
    if (!record)
        return;
    // Comes before the duplicate test, so the local upload row is dealt with even when the message
    // itself is on screen already.
    m_transfer->settle(record);
    // Our own file announced again after a lost link: the server answers
    // with the message the catch-up may have shown already.
    if (m_model->contains(record->id())) {
        // The view did not take the record, so it is freed here.
        delete record;
        return;
    }
    m_view->addMessage(record);
}

void ChatWidget::fileDownloadCompleted(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile)
{
    // The pane keeps no reference of its own to the temporary file once it is handed over.
    m_transfer->saveDownloaded(fileName, std::move(tmpFile));
}

#include "moc_ChatWidget.cpp"
