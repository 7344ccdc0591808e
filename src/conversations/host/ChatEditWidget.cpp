/*
 * Runs the page that creates a group chat or edits an existing one; m_chat is null while creating.
 * setChat picks the mode, init fills the name and the contact picker, and createChat checks the
 * input and gathers missing public keys before wrapAndSave makes a chat key, wraps it for each
 * member and emits saveChat. File choice, key requests and key-change notices answer later, so
 * each remembers m_formSerial and is ignored once the form has moved on. Saving and cancelling
 * both end in resetToNewChat.
 */
#include "ChatEditWidget.h"

#include "ClickableLabel.h"
#include "ContactList.h"
#include "ContactSelectionWidget.h"
#include "KeyChangeNotice.h"
#include "Palette.h"
#include "PictureDecoder.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "TextScale.h"
#include "Ui_ChatEditWidget.h"
#include "UserPrompt.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "conversations_host_logging.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int kNameMaxLength = 50;
constexpr int kPictureSide = 128;
// Counted without the user, who makes the chat's third member.
constexpr int kMinimumCheckedContacts = 2;

QString defaultPicturePath()
{
    return SharedDefaults::picturePath(QStringLiteral("chat/group_chat_image.png"));
}

// A sheet that can't be opened gives an empty string, so the page still works, only without its
// own styling.
QString readStyleSheet()
{
    QFile file(SharedDefaults::styleSheetPath(QStringLiteral("Forms/Chat/chateditwidget.qss")));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcConversationHost) << "no style sheet for the group-chat editor:" << file.fileName();
        return QString();
    }
    return QuorvelCommon::TextScale::styleSheet(QString::fromUtf8(file.readAll()));
}

// The picture of a data URL ("data:image/png;base64,<Base64>"); null when
// the text has no Base64 part or the decoder refuses it.
QPixmap pictureOfDataUrl(const QByteArray &dataUrl)
{
    const QImage picture = PictureDecoder::decodeDataUrl(dataUrl);
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

} // namespace

ChatEditWidget::ChatEditWidget(QWidget *parent, ContactList *store, ZK_Crypt *crypt,
                               QuorvelSettings::Settings *settings)
    : QWidgetClick(parent)
    , m_ui(std::make_unique<Ui_ChatEditWidget>())
    , m_store(store)
    , m_crypt(crypt)
    , m_settings(settings)
{
    m_ui->setupUi(this, store);
    m_ui->chatNameEdit->setMaxLength(kNameMaxLength);
    m_ui->contactSelectionWidget->reset();
    initNewChatUi();
    setStyleSheet(readStyleSheet());

    connect(m_ui->createButton, &QPushButton::clicked, this, &ChatEditWidget::createChat);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &ChatEditWidget::cancelCreateChat);
    connect(m_ui->chatIconLabel, &ClickableLabel::clicked, this, &ChatEditWidget::selectChatIcon);
    // The picture is a button, the name field says what it takes.
    m_ui->chatIconLabel->setAccessibleName(tr("Выбрать картинку чата"));
    m_ui->chatNameEdit->setAccessibleName(m_ui->chatNameEdit->placeholderText());
    // textEdited reports typing but not setText, so writing the trimmed name back in createChat
    // does not trigger chatNameChanged.
    connect(m_ui->chatNameEdit, &QLineEdit::textEdited, this, &ChatEditWidget::chatNameChanged);
    connect(m_ui->contactSelectionWidget, &ContactSelectionWidget::countChanged, this,
            &ChatEditWidget::countChanged);
}

ChatEditWidget::~ChatEditWidget() = default;

// A store given to the constructor wins over the shared instance; crypt() chooses in the same way.
// Use these accessors rather than the members, which may be null.
ContactList *ChatEditWidget::store() const
{
    return m_store ? m_store : ContactList::getInstance();
}

ZK_Crypt *ChatEditWidget::crypt() const
{
    return m_crypt ? m_crypt : ZK_Crypt::getInstance();
}

ZK_Chat *ChatEditWidget::chat() const
{
    return m_chat;
}

// Switches the form to another chat, or to a new one when chat is null. Raising the serial cuts
// off answers still due for the previous form, and clearing m_iconText means that no new picture
// has been chosen yet.
void ChatEditWidget::setChat(ZK_Chat *chat)
{
    m_chat = chat;
    m_iconText.clear();
    ++m_formSerial;
    stopAwaitingKeys();
    m_ui->chatNameEdit->setMaxLength(kNameMaxLength);
    m_ui->contactSelectionWidget->reset();
    if (m_chat)
        initEditChatUi();
    else
        initNewChatUi();
}

// Reloads the picker and puts back the name and the ticks for the current mode. The own id and the
// contact keys are handed over before the picker's init, the ticks after it. An own id that is not
// yet known (0 or less) is not passed on.
void ChatEditWidget::init()
{
    setNameMarkedEmpty(false);
    ContactSelectionWidget *picker = m_ui->contactSelectionWidget;
    picker->reset();
    if (store()->myId() > 0)
        picker->setOwnId(store()->myId());
    picker->setContactKeys(crypt() ? crypt()->contactKeys() : nullptr);
    picker->init();
    if (m_chat) {
        m_ui->chatNameEdit->setText(m_chat->name());
        picker->setChecked(QVector<ZKModelAbstract *>(m_chat->members().begin(), m_chat->members().end()));
    } else {
        m_ui->chatNameEdit->clear();
        picker->setChecked({});
    }
}

void ChatEditWidget::initNewChatUi()
{
    m_ui->createButton->setText(tr("Создать"));
    m_ui->chatNameLabel->setAlignment(Qt::AlignCenter);
    m_ui->chatNameLabel->setText(tr("Создание группового чата"));
    showDefaultPicture();
    // A new chat starts with the user as its only member.
    showMemberCount(1);
    m_ui->memberCountLabel->hide();
}

void ChatEditWidget::initEditChatUi()
{
    m_ui->createButton->setText(tr("Сохранить"));
    m_ui->chatNameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ui->chatNameLabel->setText(m_chat->name());
    m_ui->chatNameEdit->setText(m_chat->name());
    // The user is left out of the loop and added once afterwards, so the count is right whether or
    // not the member list holds the own record: the user, A and B give 2 + 1 = 3, and so do A and
    // B alone.
    int others = 0;
    for (const ZKModelAbstract *member : m_chat->members()) {
        if (member && !store()->isMyId(member->id()))
            ++others;
    }
    showMemberCount(others + 1);
    m_ui->memberCountLabel->show();
    const QPixmap picture = pictureOfDataUrl(m_chat->iconData());
    // A chat without a picture, or with one that can't be decoded, gets the default one.
    if (picture.isNull())
        showDefaultPicture();
    else
        m_ui->chatIconLabel->setPixmap(roundPicture(
            picture.scaled(kPictureSide, kPictureSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void ChatEditWidget::showDefaultPicture()
{
    m_ui->chatIconLabel->setPixmap(QPixmap(defaultPicturePath()));
}

void ChatEditWidget::showMemberCount(int count)
{
    m_memberCount = count;
    const QString text = tr("%n участников", nullptr, count);
    m_ui->memberCountLabel->setText(text);
    m_ui->membersCountEdit->setText(text);
}

// Sets the dynamic property that the style sheet can select on. Qt does not reapply a sheet when
// such a property changes, so the unpolish and polish pair is what makes the new look appear.
void ChatEditWidget::setNameMarkedEmpty(bool empty)
{
    m_ui->chatNameEdit->setProperty("empty", empty);
    m_ui->chatNameEdit->style()->unpolish(m_ui->chatNameEdit);
    m_ui->chatNameEdit->style()->polish(m_ui->chatNameEdit);
}

void ChatEditWidget::chatNameChanged(const QString &)
{
    setNameMarkedEmpty(false);
}

void ChatEditWidget::countChanged(int count)
{
    // The picker counts ticked contacts; the user is the extra one.
    showMemberCount(count + 1);
}

void ChatEditWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves the page as Cancel does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        cancelCreateChat();
        return;
    }
    QWidgetClick::keyPressEvent(event);
}

void ChatEditWidget::showEvent(QShowEvent *event)
{
    QWidgetClick::showEvent(event);
    m_ui->chatNameEdit->setFocus(Qt::OtherFocusReason);
}

// Paints the picture as the brush of an ellipse, so only the disc is filled and the canvas picture
// remains around it.
QPixmap ChatEditWidget::roundPicture(const QPixmap &picture)
{
    QPixmap canvas(SharedDefaults::picturePath(QStringLiteral("panel/canvas.png")));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QuorvelCommon::Palette::colour(QStringLiteral("onAccent"))));
    painter.setBrush(QBrush(picture));
    // The rectangle covers pixels 1 to 120 while the brush starts at the canvas origin, so the
    // last few rows and columns of a 128-pixel picture fall outside the disc.
    painter.drawEllipse(QRect(QPoint(1, 1), QPoint(120, 120)));
    return canvas;
}

void ChatEditWidget::selectChatIcon()
{
    QuorvelSettings::Settings *settings = m_settings ? m_settings : QuorvelSettings::Settings::getInstance();
    // Taken by value when the dialog opens: if it is 4 then and a cancel makes it 5, the chosen
    // path is ignored.
    const int serial = m_formSerial;
    UserPrompt::openFileName(
        this, tr("Выберете файл"), QDir::homePath(), tr("(*.png *.jpg)"), settings->getAutoCollapse(), this,
        [this, serial](const QString &path) {
            // A picture chosen for a form that was saved, cancelled or switched since is dropped.
            if (!path.isEmpty() && serial == m_formSerial)
                applyChosenPicture(path);
        },
        [this](QWidget *dialog) { emit newWatchedWidget(dialog); });
}

// Decodes the file, scales it to a square of kPictureSide and encodes it again as a data URL for
// the chat. Every failure leaves encoded empty and ends in one warning, with the form's picture
// unchanged.
void ChatEditWidget::applyChosenPicture(const QString &path)
{
    PictureDecoder::Outcome outcome = PictureDecoder::Outcome::Empty;
    QImage image = PictureDecoder::decodeOwnFile(path, &outcome);
    const QString suffix = QFileInfo(path).suffix();
    QByteArray encoded;
    if (!image.isNull()) {
        image = image.scaled(kPictureSide, kPictureSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        // The file's suffix names the output format, for example "PNG". A failed save may have
        // written some bytes already, so they are dropped and the failure is handled like an
        // unreadable file.
        if (!image.save(&buffer, suffix.toUpper().toLatin1().constData()))
            encoded.clear();
    }
    if (encoded.isEmpty()) {
        // An empty picture would replace the chat's picture with nothing.
        qCWarning(lcConversationHost) << "chat picture not usable:" << path;
        UserPrompt::warning(this, tr("Внимание"),
                            outcome == PictureDecoder::Outcome::TooLarge
                                ? tr("Изображение слишком большое. Выберите изображение поменьше.")
                                : tr("Не удалось прочитать изображение"));
        return;
    }
    const QByteArray iconText = QByteArrayLiteral("data:image/") + suffix.toUtf8()
        + QByteArrayLiteral(";base64,") + encoded.toBase64();
    if (m_chat)
        m_chat->setIconData(iconText);
    // Kept until the save, when createChat passes it on; it stays empty if the picture was not
    // changed.
    m_iconText = iconText;
    m_ui->chatIconLabel->setPixmap(roundPicture(QPixmap::fromImage(image)));
}

// Checks the form in order (name, number of members, own record) and stops at the first failure
// without saving. If some members lack a valid public key it asks for their keys first and
// continues from the answer; otherwise it goes straight to wrapAndSave.
void ChatEditWidget::createChat()
{
    // A save waiting for public keys is under way: the answer finishes it.
    if (m_awaitingKeys)
        return;
    const QString name = m_ui->chatNameEdit->text().trimmed();
    m_ui->chatNameEdit->setText(name);
    if (name.isEmpty()) {
        setNameMarkedEmpty(true);
        return;
    }
    // By id: a contact-list reload may replace the records before the keys come.
    QVector<int> members;
    for (ZKModelAbstract *record : m_ui->contactSelectionWidget->getChecked()) {
        if (auto *user = qobject_cast<ZK_User *>(record))
            members.append(user->id());
    }
    if (members.size() < kMinimumCheckedContacts) {
        UserPrompt::warning(this, tr("Внимание"), tr("Количество пользователей должно быть не менее трех"));
        return;
    }
    // Checked before any key is requested, since the user's own copy of the chat key is wrapped
    // for this record.
    if (!store()->ownRecord()) {
        qCWarning(lcConversationHost) << "no own record: the chat key cannot be wrapped for the user";
        return;
    }

    QVector<int> withoutKey;
    // A member the store no longer knows counts as one without a key, so that key is requested
    // too.
    for (const int id : qAsConst(members)) {
        const ZK_User *member = store()->findUserById(id);
        if (!store()->isMyId(id) && (!member || !member->isValidKey()))
            withoutKey.append(id);
    }
    // 0 stands for a chat that does not exist yet. The id and the picture are copied because the
    // form may be reset before they are used.
    const int chatId = m_chat ? m_chat->id() : 0;
    const QByteArray icon = m_iconText;
    if (withoutKey.isEmpty()) {
        wrapAndSave(chatId, name, icon, members);
        return;
    }
    // The form stays as the user left it until the keys are known: a member
    // who still has none is named before anything is saved.
    m_awaitingKeys = true;
    m_ui->createButton->setEnabled(false);
    const int serial = m_formSerial;
    QPointer<ChatEditWidget> guard(this);
    crypt()->getPublicKeys(
        withoutKey,
        [guard, serial, chatId, name, icon, members] {
            // Cancelled or switched to another chat meanwhile: nothing is saved.
            if (!guard || serial != guard->m_formSerial)
                return;
            // Done before the save goes on: wrapAndSave may stop at a warning and leave the form
            // open, and the button has to work again for another try.
            guard->stopAwaitingKeys();
            guard->wrapAndSave(chatId, name, icon, members);
        },
        this);
}

// Makes a new chat key for this save, wraps it for the members and emits saveChat with the result.
// It is all or nothing for the other members: if one can't be given the key, the save stops and
// the form stays filled in.
void ChatEditWidget::wrapAndSave(int chatId, const QString &name, const QByteArray &icon,
                                 const QVector<int> &memberIds)
{
    // Members whose key changed are named first; the form stays as it is
    // until the user goes on (and after a cancel).
    QList<ZK_User *> members;
    for (const int id : memberIds) {
        if (!store()->isMyId(id))
            if (ZK_User *member = store()->findUserById(id))
                members.append(member);
    }
    // Going on runs this method again from the top, so it passes here only once no member needs a
    // notice any more.
    if (!KeyChangeNotice::needingNotice(*crypt(), members).isEmpty()) {
        const int serial = m_formSerial;
        QPointer<ChatEditWidget> guard(this);
        KeyChangeNotice::confirm(this, *crypt(), members, this,
                                 [guard, serial, chatId, name, icon, memberIds](bool proceed) {
                                     if (proceed && guard && serial == guard->m_formSerial)
                                         guard->wrapAndSave(chatId, name, icon, memberIds);
                                 });
        return;
    }
    QByteArray key = ZK_Crypt::genKey(ZK_Crypt::kKeySize, true);
    // A version this client made: it writes under it once the chat has it.
    crypt()->noteOwnKey(key);
    QMap<ZKModelAbstract *, QByteArray> keys;
    QStringList notIncluded;
    for (const int id : memberIds) {
        if (store()->isMyId(id))
            continue; // the own copy below
        // Looked up again by id, since the record may have gone or been replaced. A missing record
        // and a failed wrapping both give an empty result; the warning then shows the name, or the
        // bare id if there is no record.
        ZK_User *member = store()->findUserById(id);
        const QByteArray wrapped = member ? crypt()->encodeGroupKey(member, key) : QByteArray();
        if (wrapped.isEmpty()) {
            qCWarning(lcConversationHost)
                << "chat" << chatId << ": no key to wrap the chat key for member" << id;
            notIncluded.append(member ? member->name() : QString::number(id));
            continue;
        }
        keys.insert(member, wrapped);
    }
    if (!notIncluded.isEmpty()) {
        key.fill('\0');
        // Left out of the key map, they would be left out of the chat without a word.
        UserPrompt::warning(this, tr("Внимание"),
                            tr("Пока нельзя включить в чат: %1. У них ещё нет ключа шифрования: они "
                               "ни разу не входили в мессенджер. Снимите с них отметку, чтобы сохранить "
                               "чат без них, или добавьте их позже, после их первого входа.")
                                .arg(notIncluded.join(QStringLiteral(", "))));
        return;
    }
    // The user's own copy: wrapped with the half of the own private key.
    ZK_User *me = store()->ownRecord();
    // createChat found an own record, but a key answer or a notice may have come in between, so it
    // is fetched and tested again.
    const QByteArray own = me ? crypt()->encodeOwnGroupKey(key) : QByteArray();
    if (own.isEmpty())
        qCWarning(lcConversationHost) << "chat" << chatId << "saved without the user's own copy of its key";
    else
        keys.insert(me, own);
    key.fill('\0');
    // The form is reset before the signal, so a slot that opens another chat in this form does not
    // have it cleared afterwards. By then m_chat is null and m_iconText empty, which is why the id
    // and the picture travel as arguments.
    resetToNewChat();
    emit saveChat(chatId, name, icon, keys);
}

// Brings the form back to an empty new chat after a save or a cancel. The chat record is only let
// go, not deleted, and the raised serial makes answers still under way find another form.
void ChatEditWidget::resetToNewChat()
{
    m_ui->chatNameEdit->clear();
    m_ui->contactSelectionWidget->reset();
    m_chat = nullptr;
    m_iconText.clear();
    ++m_formSerial;
    stopAwaitingKeys();
    m_ui->chatNameEdit->setMaxLength(kNameMaxLength);
    initNewChatUi();
}

// Ends the waiting state that createChat sets; the flag and the disabled button must change
// together, or the form would refuse to save. It does no harm when nothing is awaited.
void ChatEditWidget::stopAwaitingKeys()
{
    m_awaitingKeys = false;
    m_ui->createButton->setEnabled(true);
}

// Also drops a save that is waiting for keys, because the reset raises the serial its answer is
// compared with.
void ChatEditWidget::cancelCreateChat()
{
    resetToNewChat();
    emit back();
}

#include "moc_ChatEditWidget.cpp"
