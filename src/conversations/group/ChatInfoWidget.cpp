/*
 * Shows one group chat's details: round picture, name, member count, member list and a line about
 * security codes. The widgets are filled from the chat record by infoUpdate, which runs at
 * construction, after a language change and whenever the owner calls it. It ends in
 * showKeysSummary, so the names in that line follow the member list. The key store and the quiet
 * rules are optional and come through setters after construction. The way back, by button or
 * Escape, leaves as clickBack.
 */
#include "ChatInfoWidget.h"

#include "ContactKeys.h"
#include "ContactListWidget.h"
#include "Functions.h"
#include "KitStyle.h"
#include "MuteControl.h"
#include "Palette.h"
#include "PictureDecoder.h"
#include "TextScale.h"
#include "Ui_ChatInfoWidget.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "conversations_group_logging.h"

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const char kDefaultPicture[] = ":/style/newStyle/pics/chat/group_chat_120x120.png";
const char kCanvas[] = ":/style/newStyle/pics/chat/canvas.png";
const char kStyleSheet[] = ":/style/newStyle/qss/Forms/Chat/ChatInfoWidget.qss";

} // namespace

ChatInfoWidget::ChatInfoWidget(ZK_Chat *chat, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_ChatInfoWidget)
    , chat(chat)
{
    ui->setupUi(this);
    setStyleSheet(KitStyle::readStyleSheet(QLatin1String(kStyleSheet)));
    // Names come from other users: never read as markup.
    ui->nameChat->setTextFormat(Qt::PlainText);
    ui->countUsers->setTextFormat(Qt::PlainText);
    connect(ui->goToChat, &QPushButton::clicked, this, &ChatInfoWidget::clickBack);
    ui->contactList->setFocusPolicy(Qt::NoFocus);
    m_keysSummary = new QLabel(this);
    m_keysSummary->setObjectName(QStringLiteral("keysSummary"));
    m_keysSummary->setTextFormat(Qt::PlainText);
    m_keysSummary->setWordWrap(true);
    m_keysSummary->setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        QStringLiteral("QLabel#keysSummary { font-size: 13px; color: @text; "
                       "padding: 4px 12px; }")));
    m_keysSummary->hide();
    // Index 1 puts the line right below the layout's first item. setQuietRules later inserts at
    // the same index, so the mute control lands above this line.
    ui->mainLayout->insertWidget(1, m_keysSummary);
    // Comes last because it fills the widgets made above. With a null chat it returns at once.
    infoUpdate();
}

void ChatInfoWidget::setContactKeys(ContactKeys *keys)
{
    // Setting the same store again must stop here: a second connect would run showKeysSummary
    // twice for each change.
    if (m_keys == keys)
        return;
    if (m_keys)
        disconnect(m_keys, nullptr, this, nullptr);
    m_keys = keys;
    ui->contactList->setContactKeys(keys);
    if (keys)
        connect(keys, &ContactKeys::contactChanged, this, &ChatInfoWidget::showKeysSummary);
    // Runs for a null store too: the list of lines is then empty and the label hides.
    showKeysSummary();
}

void ChatInfoWidget::setQuietRules(QuietRules *rules)
{
    // Only the first rules given together with a chat count. A later call, even with null, leaves
    // the existing control in place.
    if (m_mute || !rules || !chat)
        return;
    m_mute = new MuteControl(rules, chat, this);
    ui->mainLayout->insertWidget(1, m_mute);
}

void ChatInfoWidget::showKeysSummary()
{
    QStringList verified;
    QStringList changed;
    if (m_keys && chat) {
        for (ZKModelAbstract *member : chat->members()) {
            auto *user = qobject_cast<ZK_User *>(member);
            if (!user || user->isMe())
                continue;
            // A changed code wins over a verified one, so a member is named in one of the two
            // lines at most.
            if (m_keys->needsAttention(user->id()))
                changed << user->name();
            else if (m_keys->showsVerified(user->id()))
                verified << user->name();
        }
    }
    QStringList lines;
    if (m_keys) {
        // With a store set there is at least one line, even when nobody is verified. Two verified
        // members and one changed code give two lines, the first naming both verified members.
        lines << (verified.isEmpty()
                      ? tr("Проверенных кодов безопасности нет")
                      : tr("Код безопасности проверен: %1").arg(verified.join(QStringLiteral(", "))));
        if (!changed.isEmpty())
            lines << tr("Код безопасности изменился: %1").arg(changed.join(QStringLiteral(", ")));
    }
    m_keysSummary->setText(lines.join(QLatin1Char('\n')));
    m_keysSummary->setVisible(!lines.isEmpty());
}

ChatInfoWidget::~ChatInfoWidget()
{
    // The form object is not a QObject child of the page, so Qt's parent ownership does not free
    // it.
    delete ui;
}

QPushButton *ChatInfoWidget::backButton() const
{
    return ui->goToChat;
}

void ChatInfoWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit clickBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatInfoWidget::infoUpdate()
{
    // Once the chat record is gone the texts already shown stay as they are.
    if (!chat)
        return;
    initIcon();
    ui->nameChat->setText(chat->name());
    ui->countUsers->setText(tr("%n собеседников", nullptr, chat->members().size()));
    ZKModelList members;
    members.reserve(chat->members().size());
    for (ZKModelAbstract *member : chat->members())
        members.append(member);
    ui->contactList->setContacts(members);
    if (m_keysSummary)
        showKeysSummary();
}

void ChatInfoWidget::initIcon()
{
    ui->iconChat->setPixmap(chatPicture(chat ? chat->iconData() : QByteArray()));
}

// Splits at the comma and decodes the second piece: "data:image/png;base64,AAAA" gives "AAAA".
// Base64 has no comma of its own, so that piece is the whole payload.
QPixmap ChatInfoWidget::chatPicture(const QByteArray &iconData)
{
    const QPixmap fallback {QString::fromLatin1(kDefaultPicture)};
    if (iconData.isEmpty())
        return fallback;
    const QList<QByteArray> pieces = iconData.split(',');
    if (pieces.size() < 2) {
        qCWarning(lcChatInfo) << "chat picture data without a comma; the default picture is shown";
        return fallback;
    }
    // The header's format is not consulted: the decoder reads it from the bytes.
    const QImage picture = PictureDecoder::decode(QByteArray::fromBase64(pieces.at(1)));
    if (picture.isNull()) {
        qCWarning(lcChatInfo) << "chat picture refused; the default picture is shown";
        return fallback;
    }

    QPixmap canvas {QString::fromLatin1(kCanvas)};
    if (canvas.isNull()) {
        // Without its background file the canvas is an empty 120x120 square. A new pixmap's
        // contents are undefined until filled.
        canvas = QPixmap(kIconSize, kIconSize);
        canvas.fill(Qt::transparent);
    }
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture serves as a brush texture, so drawing the ellipse cuts it round; the brush
    // itself does not scale it.
    painter.setBrush(QBrush(picture));
    painter.setPen(QPen(QuorvelCommon::Palette::colour(QStringLiteral("onAccent"))));
    painter.drawEllipse(QRect(1, 1, kIconSize, kIconSize));
    // The painter has to let go of the pixmap before it is returned.
    painter.end();
    return canvas;
}

void ChatInfoWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The count and the key line are built with tr() in code, which retranslateUi does not
        // reach.
        infoUpdate();
    }
    QWidget::changeEvent(event);
}

#include "moc_ChatInfoWidget.cpp"
