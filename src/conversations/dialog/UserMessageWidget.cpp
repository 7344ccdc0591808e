/*
 * Runs the pane of one dialog: a header, the history, a notice and a footer with the editor, all
 * inside one content widget that gives way to the files list or the security code page. Requests
 * from the view and the menus mostly leave as signals carrying the peer's id, so the pane's owner
 * acts on them. The user's authorisation state locks or frees the footer and the call. History is
 * first asked for from the event loop, after construction. A pane whose peer is the reader serves
 * as favourites and goes without calls, keys and timed messages.
 */
#include "UserMessageWidget.h"

#include "ChatModel.h"
#include "ChatView.h"
#include "ContactKeys.h"
#include "ContactList.h"
#include "ConversationFiles.h"
#include "ElidingLabel.h"
#include "ForwardRequest.h"
#include "FoundMessageMark.h"
#include "Functions.h"
#include "HistoryCursor.h"
#include "HistoryLoadAround.h"
#include "HistoryOpening.h"
#include "HistoryReading.h"
#include "JsonAdapter.h"
#include "KeyChangeNotice.h"
#include "KeyChangeRows.h"
#include "KeyMark.h"
#include "KitStyle.h"
#include "Parameters.h"
#include "QWidgetClick.h"
#include "QZKLabel.h"
#include "QuietMenuEntries.h"
#include "ReplyQuote.h"
#include "SecurityCodePage.h"
#include "SharedDefaults.h"
#include "TextScale.h"
#include "UserFileMessage.h"
#include "UserPrompt.h"
#include "UserSimpleMessage.h"
#include "WSClient.h"
#include "ZKTextEdit.h"
#include "ZK_Crypt.h"
#include "ZK_Group.h"
#include "ZK_User.h"
#include "dialog_logging.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

namespace {

// The tooltip doubles as the accessible name, because a picture alone tells a screen reader
// nothing.
QZKLabel *makeButton(const char *objectName, const QString &toolTip, QWidget *parent)
{
    auto *button = new QZKLabel(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    // A picture button: named by what its tooltip says.
    button->setAccessibleName(toolTip);
    return button;
}

// A clickable block inside the pane (the kit's clickable widget starts as a window).
QWidgetClick *makeBlock(const char *objectName, QWidget *parent)
{
    auto *block = new QWidgetClick(parent);
    block->setWindowFlags(Qt::Widget);
    block->setObjectName(QLatin1String(objectName));
    return block;
}

} // namespace

UserMessageWidget::UserMessageWidget(ZK_User *user, QWidget *parent)
    : UserMessageWidget(user, Services(), parent)
{
}

// A service left null is replaced by the application's shared instance. The ids and m_isFavorites
// are computed from members set before them, so the order in which the class declares these
// members matters. Without a user the peer id is 0.
UserMessageWidget::UserMessageWidget(ZK_User *user, const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_user(user)
    , m_crypt(services.crypt ? services.crypt : ZK_Crypt::getInstance())
    , m_contacts(services.contacts ? services.contacts : ContactList::getInstance())
    , m_parameters(services.parameters ? services.parameters : QuorvelSettings::Parameters::getInstance())
    , m_linkOpen(services.linkOpen)
    , m_myId(m_parameters->getId())
    , m_peerId(user ? user->id() : 0)
    , m_isFavorites(m_peerId == m_myId)
    , m_filesServices(services.files)
    , m_quiet(services.quiet)
{
    const auto chatType = m_isFavorites ? ChatView::Favorites : ChatView::Dialog;
    // The model comes first, because the view, the search and the opening helper are all built on
    // it.
    m_model = new ChatModel(chatType, this);
    // Each widget is made under the parent its layout gives it: moved there
    // later, each would carry its fonts, palette and style down again.
    m_contentWidget = new QWidget(this);
    m_view = new ChatView(m_myId, chatType, m_model, m_contentWidget);
    if (user)
        connect(m_model, &ChatModel::lastMessageTimeChanged, user,
                qOverload<const QDateTime &>(&ZKBaseChat::setLastMessageTime));
    connectView();
    // The search cannot load pages itself; it asks through the pane's own tryToLoadMoreMessages,
    // the same road that scrolling takes.
    m_around = new HistoryLoadAround(
        m_model, [this] { tryToLoadMoreMessages(); }, this);
    // The wish not to take the focus holds for one search: exchange reads it and sets the flag
    // back to true.
    connect(m_around, &HistoryLoadAround::found, this,
            [this](int id) { FoundMessageMark::show(m_view, id, std::exchange(m_focusFound, true)); });
    connect(m_around, &HistoryLoadAround::notFound, this,
            [this](int id) { emit messageNotFound(m_peerId, id); });
    connect(m_around, &HistoryLoadAround::quoteNotFound, this,
            [this] { ForwardRequest::sayQuoteNotFound(this); });
    connect(m_view, &ChatView::openQuoted, this, &UserMessageWidget::openQuoted);
    // The pane does not choose where a message goes; it passes the prepared text or file on
    // through its signals.
    connect(m_view, &ChatView::forward, this, [this](int id) {
        ForwardRequest::ask(
            this, m_model, m_user, id,
            [this](const QString &author, const QString &text) { emit forwardAsked(author, text); },
            [this](const QString &author, const QString &name, QSharedPointer<QTemporaryFile> copy) {
                emit forwardFileAsked(author, name, copy);
            });
    });

    // Queued, so loading starts when control is back in the event loop: the rest of this
    // constructor has run by then, and so have connections the creator makes in the same turn.
    QMetaObject::invokeMethod(this, &UserMessageWidget::loadHistory, Qt::QueuedConnection);

    m_adapter = new JsonAdapter(user, m_isFavorites, m_contacts, this);
    // The pane goes with its user, but through deleteLater, as the user may be destroyed while the
    // pane's own code is on the stack.
    if (user)
        connect(user, &QObject::destroyed, this, &QObject::deleteLater);

    connectFiles();
    build();
    setAcceptDrops(true);
    // Favourites are a conversation with oneself, so there is no contact whose key could change.
    if (!m_isFavorites) {
        // An empty name tells KeyChangeRows that an event is not about this dialog; the peer's
        // name is the one that is given out.
        m_keyRows = new KeyChangeRows(
            m_view, m_model, m_crypt->contactKeys(),
            [this](int userId) { return m_user && userId == m_peerId ? m_user->name() : QString(); },
            [this](int) { showSecurityCode(); }, this);
        // The signal comes for any contact, hence the comparison with the peer.
        connect(m_crypt->contactKeys(), &ContactKeys::contactChanged, this, [this](int userId) {
            if (userId == m_peerId)
                showKeyMark();
        });
        // The contact's text read before their key came, found not authentic once it did.
        connect(m_crypt, &ZK_Crypt::textFoundNotAuthentic, this,
                [this](ZKBaseChat *conversation, int messageId) {
                    // The null test comes first: without it, a signal with no conversation would
                    // match a pane whose user is gone.
                    if (conversation && conversation == m_user.data())
                        m_model->markNotAuthentic(messageId);
                });
        // A call from here shows the security code with its window: the code's
        // hash is computed aside now, not after the press.
        if (user) {
            // The key held in the contact keys goes before the one the user object carries, which
            // is used when the first is empty.
            QByteArray key = m_crypt->contactKeys()->currentKey(m_peerId);
            if (key.isEmpty())
                key = user->publicKey();
            m_crypt->securityCodeAhead(m_peerId, key);
        }
    }
}

UserMessageWidget::~UserMessageWidget() = default;

void UserMessageWidget::openQuoted(int replyId)
{
    // The walk to the first unread message must end first, or it would go on loading and then move
    // the view away from the quoted message.
    m_opening->stop();
    m_focusFound = true;
    m_around->seekQuoteOf(replyId);
}

void UserMessageWidget::openAtMessage(int messageId, bool takeFocus)
{
    // Not at the first unread message as well: the found one is where it opens.
    m_opening->stop();
    // Kept until the message is found, when the handler in the constructor reads it.
    m_focusFound = takeFocus;
    m_around->seek(messageId);
}

ZK_User *UserMessageWidget::getUser() const
{
    // Null when the pane was made without a user, so callers must check.
    return m_user;
}

void UserMessageWidget::connectView()
{
    // The view does not know whose dialog it shows; the handlers below add the peer's id to what
    // it reports.
    connect(m_view, &ChatView::needToLoadMoreMessages, this, &UserMessageWidget::tryToLoadMoreMessages);
    connect(m_view, &ChatView::requestGk, this, [this] { emit sgRequestGK(m_peerId); });
    connect(m_view, &ChatView::sendGk, this, &UserMessageWidget::sendDialogKeysToPeer);
    connect(m_view, &ChatView::subscribeAccepted, this, [this] { emit sgSubscribeAccept(m_peerId); });
    connect(m_view, &ChatView::subscribeCanceled, this, [this] { emit sgSubscribeCancel(m_peerId); });
    connect(m_view, &ChatView::showSdMessage, this, [this](int id) { emit sgShowSDMessage(m_peerId, id); });
    connect(m_view, &ChatView::reply, this, &UserMessageWidget::quote);
    connect(m_view, &ChatView::saveToFavorites, this, &UserMessageWidget::saveToFavorites);
    connect(m_view, &ChatView::requestDestruction, this, [this](int id) { emit sgRemoveMsg(m_peerId, id); });
    connect(m_view->reading(), &HistoryReading::seen, this, &UserMessageWidget::onRecordsSeen);
    // Made here because it needs both the view and the model; openQuoted and openAtMessage use it
    // without a null test.
    m_opening = new HistoryOpening(m_view, m_model, this);
}

void UserMessageWidget::build()
{
    // The stretch of 1 gives the history the height that the header, notice and footer leave.
    auto *content = new QVBoxLayout(m_contentWidget);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(buildHeader());
    content->addWidget(m_view, 1);
    content->addWidget(buildSubscriptionNotice());
    content->addWidget(buildFooter());
    // Comes after the header and footer are built, since it reads the buttons they create.
    setReadingOrder();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_contentWidget);
}

ChatFilesWidget *UserMessageWidget::filesPanel()
{
    // Created at the first use and then kept; callers that merely hide the panel test m_filesPanel
    // instead, so that hiding does not create it.
    if (m_filesPanel)
        return m_filesPanel;
    // Hidden until shown: it asks the server for the dialog's files each time it is shown.
    m_filesPanel = new ChatFilesWidget(m_peerId, ChatFilesWidget::Dialog, m_filesServices, this);
    m_filesPanel->hide();
    // The panel sits beside the content widget in the outer layout, so showFiles can swap the two
    // by visibility.
    layout()->addWidget(m_filesPanel);
    // Back from the list, the keyboard goes back to the menu it was opened from.
    connect(m_filesPanel, &ChatFilesWidget::clickBack, this, [this] {
        showFiles(false);
        // The button can be hidden still if the code page is open, and then the focus is left
        // alone.
        if (m_settingsButton && m_settingsButton->isVisible())
            m_settingsButton->setFocus(Qt::OtherFocusReason);
    });
    return m_filesPanel;
}

QWidget *UserMessageWidget::buildHeader()
{
    QWidgetClick *header = makeBlock("message_header", m_contentWidget);
    header->setFixedHeight(55);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(1, 1, 1, 1);

    m_headInfo = makeBlock("head_info", header);
    auto *info = new QHBoxLayout(m_headInfo);
    // The header is as high as it is whatever the text size: the name and
    // status, centred in it, take its whole height with large text.
    const QMargins around = info->contentsMargins();
    info->setContentsMargins(around.left(), 0, around.right(), 0);
    auto *dot = new QLabel(m_headInfo);
    dot->setObjectName(QStringLiteral("rs"));
    // A long name (or large text) is shortened, never the window made wider.
    m_nameLabel = new ElidingLabel(m_headInfo);
    m_nameLabel->setObjectName(QStringLiteral("un"));
    // Names come from the server: never rich text.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setText(m_isFavorites ? tr("Избранное") : (m_user ? m_user->name() : QString()));
    // Favourites keep their fixed title; a dialog follows the user's name. The label is the
    // connection's context, so the connection ends with it.
    if (m_user && !m_isFavorites)
        connect(m_user, &ZKModelAbstract::sgNameChanged, m_nameLabel,
                [this] { m_nameLabel->setText(m_user ? m_user->name() : QString()); });
    auto *statusText = new QLabel(m_headInfo);
    statusText->setObjectName(QStringLiteral("us"));
    info->addWidget(dot);
    info->addWidget(m_nameLabel);
    m_keyMark = KeyMark::label(m_headInfo);
    info->addWidget(m_keyMark);
    info->addWidget(statusText);
    if (m_isFavorites) {
        dot->hide();
        statusText->hide();
    }

    // The stretches on both sides centre the name block in the room that the buttons leave.
    layout->addStretch();
    layout->addWidget(m_headInfo);
    layout->addStretch();

    if (!m_isFavorites) {
        m_codeButton = makeButton("code_btn", tr("Код безопасности"), header);
        connect(m_codeButton, &QZKLabel::clicked, this, [this] { showSecurityCode(); });
        layout->addWidget(m_codeButton);
        m_callButton = makeButton("call_btn", tr("Вызвать абонента"), header);
        connect(m_callButton, &QZKLabel::clicked, this, &UserMessageWidget::requestCall);
        layout->addWidget(m_callButton);
        // Without a conference server in the settings the button is not created, and
        // setReadingOrder passes over its null pointer.
        if (!m_parameters->getBbbServer().isEmpty()) {
            QZKLabel *conference = makeButton("conf_btn_chat", tr("Конференция"), header);
            m_conferenceButton = conference;
            connect(conference, &QZKLabel::clicked, this, &UserMessageWidget::createConferenceRoom);
            layout->addWidget(conference);
        }
    }

    m_settingsButton = makeButton("btn_combo_box", tr("Меню чата"), header);
    connect(m_settingsButton, &QZKLabel::clicked, this, [this] {
        // Filled anew at each press, as the authorisation, the groups and their members may have
        // changed since the last one.
        rebuildSettingsMenu();
        m_settingsMenu->popup(m_settingsButton->mapToGlobal(QPoint(0, 50)));
    });
    layout->addWidget(m_settingsButton);

    if (!m_isFavorites) {
        // Both calls need widgets made above: the status goes to m_headInfo and the mark to
        // m_keyMark.
        drawChatStatus();
        showKeyMark();
    }

    // Kept because settingsMenu copies this header's style sheet.
    m_header = header;
    header->setStyleSheet(
        KitStyle::readStyleSheet(SharedDefaults::styleSheetPath(QStringLiteral("message_header.qss"))));
    return header;
}

QLabel *UserMessageWidget::buildSubscriptionNotice()
{
    m_subscriptionNotice = new QLabel(m_contentWidget);
    m_subscriptionNotice->setObjectName(QStringLiteral("subscription_notice"));
    m_subscriptionNotice->setTextFormat(Qt::PlainText);
    m_subscriptionNotice->setWordWrap(true);
    m_subscriptionNotice->setAlignment(Qt::AlignCenter);
    m_subscriptionNotice->setStyleSheet(QuorvelCommon::TextScale::styleSheet(QStringLiteral(
        "QLabel#subscription_notice { color: @error; background: @errorSoft; padding: 6px 12px;"
        " font-family: \"Open Sans\"; font-size: 13px; }")));
    // Stays out of sight until subscriptionUnconfirmed gives it a text.
    m_subscriptionNotice->hide();
    return m_subscriptionNotice;
}

void UserMessageWidget::subscriptionUnconfirmed(bool request)
{
    // True is about the reader's own request, which can be sent again; false is about an answer,
    // where the other side has to ask anew.
    m_subscriptionNotice->setText(
        request ? tr("Сервер не подтвердил запрос авторизации. Отправьте его ещё раз позже.")
                : tr("Сервер не подтвердил ваш ответ на запрос авторизации. Попросите собеседника "
                     "отправить запрос ещё раз."));
    m_subscriptionNotice->show();
}

QWidget *UserMessageWidget::buildFooter()
{
    m_footer = new QWidget(m_contentWidget);
    m_footer->setObjectName(QStringLiteral("messanger_footer"));
    m_footer->setAttribute(Qt::WA_StyledBackground);
    m_footer->setStyleSheet(
        KitStyle::readStyleSheet(SharedDefaults::styleSheetPath(QStringLiteral("message_footer.qss"))));
    auto *layout = new QHBoxLayout(m_footer);
    layout->setContentsMargins(0, 0, 0, 0);

    m_sendFileButton = makeButton("send_file", tr("Отправить файл"), m_footer);
    connect(m_sendFileButton, &QZKLabel::clicked, this, &UserMessageWidget::sendFile);
    layout->addWidget(m_sendFileButton, 1, Qt::AlignBottom);

    m_editor = new ZKTextEdit(m_footer);
    m_editor->setObjectName(QStringLiteral("text_field"));
    m_editor->setMaximumHeight(170);
    // Pasted formatting is dropped, as the message leaves as plain text.
    m_editor->setAcceptRichText(false);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setAccessibleName(tr("Сообщение"));
    // Tab goes on to the next control, as everywhere else in the window.
    m_editor->setTabChangesFocus(true);
    connect(m_editor, &ZKTextEdit::sgReturnPressed, this, &UserMessageWidget::sendMessageEnter);
    // Files pasted are sent once confirmed; files dropped on the editor as on the pane.
    connect(m_editor, &ZKTextEdit::filesPasted, this, [this](const QMimeData *data) {
        // The authorisation is tested when the files arrive, not when the connection is made,
        // because it can change while the pane is open.
        if (m_user && m_user->authType() == CLDeclarations::Authed)
            m_transfer->offerPasted(data, [this](const QString &path) { sendLocalFile(path); });
    });
    connect(m_editor, &ZKTextEdit::filesDropped, this, [this](const QMimeData *data) {
        if (m_user && m_user->authType() == CLDeclarations::Authed)
            m_transfer->sendDropped(data, [this](const QString &path) { sendLocalFile(path); });
    });
    layout->addWidget(m_editor, 1, Qt::AlignTop);

    // m_sdButton is not made for favourites, so code that uses it has to allow for null.
    if (!m_isFavorites) {
        m_sdButton = makeButton("send_msg", tr("Временное сообщение"), m_footer);
        connect(m_sdButton, &QZKLabel::clicked, this, &UserMessageWidget::openMenuMsgTimeLive);
        layout->addWidget(m_sdButton, 1, Qt::AlignBottom);
    }

    m_sendButton = makeButton("btn_msg", tr("Отправить сообщение"), m_footer);
    QZKLabel *send = m_sendButton;
    connect(send, &QZKLabel::clicked, this, &UserMessageWidget::sendMessageEnter);
    layout->addWidget(send, 1, Qt::AlignBottom);

    // Called once the editor exists, because the lock writes its placeholder; the connection below
    // repeats it at each change of authorisation.
    applyAuthorizationLock();
    if (m_user)
        connect(m_user, &ZK_User::sgAuthTypeChanged, this, &UserMessageWidget::applyAuthorizationLock);
    return m_footer;
}

void UserMessageWidget::setReadingOrder()
{
    // The Tab chain in reading order: the header's buttons, the history,
    // then the editor's row (the history view is built before the rest).
    QList<QWidget *> order;
    // Buttons that this pane does not have are null and are left out, so the chain closes over
    // them.
    for (QWidget *widget : std::initializer_list<QWidget *> {
             m_codeButton, m_callButton, m_conferenceButton, m_settingsButton, m_view->cursor(),
             m_sendFileButton, m_editor, m_sdButton, m_sendButton})
        if (widget)
            order << widget;
    // Links neighbours in pairs: A, B, C gives A to B, then B to C. A list of fewer than two
    // entries links nothing.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void UserMessageWidget::applyAuthorizationLock()
{
    // Without a user there is no state to read, and the footer stays as it was built.
    if (!m_user)
        return;
    const CLDeclarations::AuthType type = m_user->authType();
    if (type == CLDeclarations::Authed) {
        // Authorised by any road (an accepted request, a reloaded contact list).
        liftAuthorizationLock();
        return;
    }
    // The placeholder tells a request already sent from one still to be made; both lock the pane
    // alike.
    m_editor->setPlaceholderText(type == CLDeclarations::Requested ? tr("Запрос авторизации отправлен")
                                                                   : tr("Требуется авторизация"));
    // Disabling the footer disables the editor and the buttons in it together. The call button is
    // in the header and stays clickable, so requestCall tests m_callAllowed and explains.
    m_footer->setEnabled(false);
    m_callAllowed = false;
}

void UserMessageWidget::liftAuthorizationLock()
{
    // Undoes what applyAuthorizationLock sets: footer, placeholder and call must change together
    // in both places.
    m_footer->setEnabled(true);
    m_editor->setPlaceholderText(QString());
    m_callAllowed = true;
}

void UserMessageWidget::drawChatStatus()
{
    if (!m_user || !m_headInfo)
        return;
    // Any status but Offline shows as online.
    m_headInfo->setProperty("status",
                            m_user->status() == CLDeclarations::Offline ? QStringLiteral("offline")
                                                                        : QStringLiteral("online"));
    // Property selectors apply only after the style polishes the widgets again.
    for (QWidget *widget : m_headInfo->findChildren<QWidget *>()) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    m_headInfo->style()->unpolish(m_headInfo);
    m_headInfo->style()->polish(m_headInfo);
}

QMenu *UserMessageWidget::settingsMenu()
{
    // The menu is made once and kept, so its triggered signal is connected once;
    // rebuildSettingsMenu changes the entries alone.
    if (m_settingsMenu)
        return m_settingsMenu;
    m_settingsMenu = new QMenu(this);
    m_settingsMenu->setObjectName(QStringLiteral("dialog_settings_menu"));
    // The menu is a window of its own: it takes the header's look itself.
    m_settingsMenu->setStyleSheet(m_header->styleSheet());
    connect(m_settingsMenu, &QMenu::triggered, this, &UserMessageWidget::chatMenuItemClicked);
    return m_settingsMenu;
}

void UserMessageWidget::rebuildSettingsMenu()
{
    // Goes through settingsMenu(), which creates the menu if needed; the lines below may then use
    // m_settingsMenu directly.
    settingsMenu()->clear();
    // Sub-menus of the last fill go with it.
    qDeleteAll(m_settingsMenu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));
    const bool authed = m_user && m_user->authType() == CLDeclarations::Authed;
    // The command number travels in the action's data, where chatMenuItemClicked reads it back.
    auto add = [this](const QString &text, MenuCommand command) {
        m_settingsMenu->addAction(text)->setData(static_cast<int>(command));
    };
    if (!m_isFavorites && !authed)
        add(tr("Запросить авторизацию"), CommandRequestAuth);
    // With contact list type 3 the contact cannot be deleted from here.
    if (!m_isFavorites && m_contacts->getContactListType() != 3)
        add(tr("Удалить"), CommandDelete);
    add(tr("Очистить переписку"), CommandClearHistory);
    if (!m_isFavorites)
        add(tr("Пометить как прочитанное"), CommandMarkRead);
    // The entries get the user through a weak pointer, so a menu that outlives the user yields
    // null.
    if (!m_isFavorites)
        QuietMenuEntries::add(m_settingsMenu, m_quiet,
                              [user = QPointer<ZK_User>(m_user)] { return user.data(); });
    add(tr("Файлы чата"), CommandChatFiles);
    // What follows moves a contact between groups, which has no meaning for oneself.
    if (m_isFavorites)
        return;

    auto *groups = new QMenu(tr("Переместить в группу"), m_settingsMenu);
    groups->setObjectName(QStringLiteral("move_to_group_menu"));
    for (ZK_Group *group : m_contacts->groups()) {
        // Groups that already hold the contact are not offered as a target.
        if (m_user && group->members().contains(m_user.data()))
            continue;
        // This data is a group id, not a command: id 2 would read as command 2 if
        // chatMenuItemClicked did not first check whose action it is.
        groups->addAction(group->name())->setData(group->id());
    }
    connect(groups, &QMenu::triggered, this,
            [this](QAction *action) { emit sgMoveUserToGroup(m_peerId, action->data().toInt()); });
    m_settingsMenu->addMenu(groups);
}

void UserMessageWidget::chatMenuItemClicked(QAction *item)
{
    // A sub-menu's choice reaches this menu's triggered too; it is no command.
    if (!item || !m_settingsMenu || !m_settingsMenu->actions().contains(item))
        return;
    bool ok = false;
    const int command = item->data().toInt(&ok);
    // Entries whose data is not a number belong to someone else and are left to their own
    // handlers.
    if (!ok)
        return;
    // The order matters: the handlers below take the answer as an index, and 0 is yes.
    const QList<QPair<QString, QMessageBox::ButtonRole>> yesNo {{tr("Да"), QMessageBox::YesRole},
                                                                {tr("No"), QMessageBox::NoRole}};
    switch (command) {
    case CommandDelete:
        UserPrompt::question(this, QMessageBox::Question, tr("Удаление контакта"),
                             tr("Вы уверены, что хотите удалить контакт?"), yesNo, this, [this](int button) {
                                 // The user is tested again, because it can be gone by the time
                                 // the question is answered.
                                 if (button == 0 && m_user)
                                     emit sgContactDelete(m_peerId);
                             });
        break;
    case CommandRequestAuth:
        emit sgUserSubscribeRequest(m_peerId);
        break;
    case CommandClearHistory:
        UserPrompt::question(this, QMessageBox::Question, tr("Очистить переписку"),
                             tr("Вы уверены, что хотите очистить историю переписки?"), yesNo, this,
                             [this](int button) {
                                 if (button == 0 && m_user)
                                     emit sgDeleteHistory(m_peerId);
                             });
        break;
    case CommandMarkRead:
        emit sgMarkReaded(m_peerId, {});
        break;
    case CommandChatFiles:
        // The panel is shown in place of the history, and its back button calls showFiles(false).
        showFiles(true);
        break;
    default:
        break;
    }
}

void UserMessageWidget::requestCall()
{
    if (m_callAllowed) {
        // The signal leaves after the key notice has let the call through; true chooses the
        // notice's wording for a call.
        afterKeyNotice([this] { emit sgRequestCall(m_peerId); }, true);
        return;
    }
    UserPrompt::question(this, QMessageBox::Information, tr("Пользователь не авторизирован"),
                         tr("Для совершения вызова необходима авторизация"),
                         {{tr("Ok"), QMessageBox::AcceptRole}}, this, {});
}

void UserMessageWidget::quote(const QString &text)
{
    // The quote goes above a draft already typed: a quote "A" and a draft "b" give "A", a line
    // break and "b". The cursor then goes to the end, so typing continues the draft.
    m_editor->setPlainText(text + QLatin1Char('\n') + m_editor->toPlainText());
    m_editor->setFocus();
    m_editor->moveCursor(QTextCursor::End);
}

void UserMessageWidget::showFiles(bool show)
{
    if (show) {
        // The files list and the code page share one place, so opening the first closes the
        // second.
        if (m_codePage)
            m_codePage->hide();
        filesPanel()->show();
    } else if (m_filesPanel) {
        m_filesPanel->hide();
    }
    // The content returns only if the code page is not open: showFiles(false) with that page open
    // leaves the content hidden. isVisibleTo is used because it answers for the page itself even
    // while the whole pane is hidden.
    m_contentWidget->setVisible(!show && !(m_codePage && m_codePage->isVisibleTo(this)));
}

void UserMessageWidget::showSecurityCode(QWidget *returnTo)
{
    if (m_isFavorites || !m_user)
        return;
    if (!m_codePage) {
        m_codePage = new SecurityCodePage(*m_crypt, m_user, this);
        m_codePage->hide();
        layout()->addWidget(m_codePage);
        connect(m_codePage, &SecurityCodePage::back, this, [this] {
            // Taken and cleared in one step, so that a later return does not use an opener from an
            // earlier visit.
            QWidget *opener = std::exchange(m_codePageOpener, nullptr);
            // The keyboard moves before the page hides: Qt would first pass
            // it on to the next control, and that would be told too.
            m_contentWidget->show();
            // The opener may have been hidden, disabled or moved to another window meanwhile; the
            // code button then takes the focus.
            if (opener && opener->window() == window() && opener->isVisible() && opener->isEnabled())
                opener->setFocus(Qt::OtherFocusReason);
            else if (m_codeButton)
                m_codeButton->setFocus(Qt::OtherFocusReason);
            m_codePage->hide();
        });
    }
    m_codePageOpener = returnTo;
    // The page is kept between visits, so it must read the key again each time it is shown.
    m_codePage->refresh();
    if (m_filesPanel)
        m_filesPanel->hide();
    m_contentWidget->hide();
    m_codePage->show();
    m_codePage->backButton()->setFocus(Qt::OtherFocusReason);
}

void UserMessageWidget::showKeyMark()
{
    // The mark is worked out from the contact keys at each call; the constructor calls this again
    // when the peer's key state changes.
    KeyMark::show(m_keyMark, KeyMark::of(m_crypt->contactKeys(), m_peerId));
}

void UserMessageWidget::afterKeyNotice(std::function<void()> go, bool forCall)
{
    // With no peer there is no key to warn about, and the action runs at once, before this method
    // returns.
    if (m_isFavorites || !m_user) {
        go();
        return;
    }
    // Here the action waits for the answer and is dropped when the reader declines, so callers
    // must put everything that depends on consent into go.
    KeyChangeNotice::confirm(
        this, *m_crypt, {m_user.data()}, this,
        [go](bool proceed) {
            if (proceed)
                go();
        },
        forCall ? KeyChangeNotice::Purpose::Call : KeyChangeNotice::Purpose::Keys);
}

void UserMessageWidget::showEvent(QShowEvent *event)
{
    if (event->type() == QEvent::Show) {
        markUnread();
        // The total over the contacts is counted again just when this dialog has a part in it.
        if (m_user && m_user->unreadCount() != 0)
            m_contacts->countSumUnread();
    }
    event->accept();
    takeKeyboard();
    // A files list left open is closed when the pane is shown again, while an open code page
    // stays: showFiles(false) does not touch it, and takeKeyboard has picked its back button.
    showFiles(false);
}

void UserMessageWidget::takeKeyboard()
{
    // The editor is hidden behind an open code page, so the keyboard goes to the page's button.
    if (m_codePage && m_codePage->isVisibleTo(this))
        m_codePage->backButton()->setFocus(Qt::OtherFocusReason);
    else
        m_editor->setFocus(Qt::OtherFocusReason);
}

void UserMessageWidget::paintEvent(QPaintEvent *)
{
    // A subclass of QWidget gets the background and border of its style sheet only when it draws
    // PE_Widget itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

bool UserMessageWidget::linkOpen() const
{
    // A function passed in with the services decides; without one the shared client is asked.
    return m_linkOpen ? m_linkOpen() : WSClient::getInstance()->isLinkOpen();
}

#include "moc_UserMessageWidget.cpp"
