/*
 * Runs a mailing as a chain of short steps on the event loop. pressSend() checks the text, asks
 * the user where consent is needed and queues the contact ids; walkOn() takes ids off the queue
 * and re-arms itself with a timer; sendTo() obtains a key, seals the text and sends it. Consent
 * arrives in callbacks that call pressSend() again, with m_unverifiedLeftOut carrying the earlier
 * answer. m_sending blocks a second start until finishWalk() restores the form. Key requests can
 * outlast the walk, so a message may still go out after the form is back.
 */
#include "MassMailingWidget.h"

#include "ContactKeys.h"
#include "ContactList.h"
#include "KeyChangeNotice.h"
#include "TextScale.h"
#include "UserPrompt.h"
#include "WSClient.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "conversations_host_logging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace Administration {

namespace {

const char kStyleSheet[] = R"(* { font-family: "Open Sans"; font-size: 12px; }
#header { border-bottom: 1px solid @separator; font-size: 18px; color: @accentText; font-weight: bold;
          min-height: 55px; max-height: 55px; }
#sendBtn { font-family: "Open Sans"; font-size: 17px; background: @accent; color: @onAccent;
           border-radius: 12px; })";

} // namespace

MassMailingWidget::MassMailingWidget(QWidget *parent, ContactList *store, WSClient *client, ZK_Crypt *crypt)
    : QWidget(parent)
    , m_store(store)
    , m_client(client)
    , m_crypt(crypt)
{
    // The widgets must exist before the lines below touch them; the progress parts stay hidden
    // until a mailing starts.
    setupUi();
    m_progressBar->setValue(0);
    connect(m_sendButton, &QPushButton::clicked, this, &MassMailingWidget::pressSend);
    m_progressBar->hide();
    m_progress->hide();
}

void MassMailingWidget::setupUi()
{
    setObjectName(QStringLiteral("MassMailingWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(599, 426);
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(QString::fromLatin1(kStyleSheet)));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_header = new QLabel(tr("Массовая рассылка"), this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(m_header);

    auto *body = new QVBoxLayout();
    body->setObjectName(QStringLiteral("verticalLayout_2"));
    body->setContentsMargins(9, 9, 9, 9);
    m_message = new QTextEdit(this);
    m_message->setObjectName(QStringLiteral("message"));
    // Pasted formatting is dropped, as only the plain text is sent.
    m_message->setAcceptRichText(false);
    body->addWidget(m_message);
    m_sendButton = new QPushButton(tr("Отправить"), this);
    m_sendButton->setObjectName(QStringLiteral("sendBtn"));
    m_sendButton->setMinimumSize(160, 40);
    body->addWidget(m_sendButton, 0, Qt::AlignHCenter);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setInvertedAppearance(false);
    // An empty format leaves the bar without its percentage text; the labels below show the
    // numbers.
    m_progressBar->setFormat(QString());
    body->addWidget(m_progressBar);

    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    auto *progressLayout = new QHBoxLayout(m_progress);
    progressLayout->setObjectName(QStringLiteral("progressLayout"));
    progressLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_value = new QLabel(QStringLiteral("value"), m_progress);
    m_value->setObjectName(QStringLiteral("value"));
    progressLayout->addWidget(m_value);
    auto *slash = new QLabel(QStringLiteral("/"), m_progress);
    slash->setObjectName(QStringLiteral("label"));
    progressLayout->addWidget(slash);
    m_count = new QLabel(QStringLiteral("count"), m_progress);
    m_count->setObjectName(QStringLiteral("count"));
    progressLayout->addWidget(m_count);
    progressLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    body->addWidget(m_progress);
    verticalLayout->addLayout(body);
}

ContactList *MassMailingWidget::store() const
{
    // The fallback is looked up at each call, so the instance need not exist when the widget is
    // made.
    return m_store ? m_store : ContactList::getInstance();
}

WSClient *MassMailingWidget::client() const
{
    return m_client ? m_client : WSClient::getInstance();
}

ZK_Crypt *MassMailingWidget::crypt() const
{
    return m_crypt ? m_crypt : ZK_Crypt::getInstance();
}

void MassMailingWidget::pressSend()
{
    if (m_sending)
        return;
    // The length is checked after trimming, in UTF-16 units: 4096 pass, 4097 are refused, and a
    // character outside the basic plane counts as two.
    const QString text = m_message->toPlainText().trimmed();
    if (text.isEmpty()) {
        UserPrompt::warning(this, tr("Пустое сообщение."),
                            tr("Отправляемое сообщение не может быть пустым."));
        return;
    }
    if (text.size() > kMaxMessageLength) {
        UserPrompt::warning(this, tr("Превышенна максимальная длинна сообщения."),
                            tr("Отправляемое сообщение не может быть длиннее %1 символов")
                                .arg(QString::number(kMaxMessageLength)));
        return;
    }
    // Contacts whose key changed are named before anything goes out; those
    // whose code the organisation wants compared first get nothing.
    const ContactKeys *keys = crypt()->contactKeys();
    // These two lists serve the questions only. The walk takes its ids from the full contact list
    // and checks each contact again.
    QList<ZK_User *> recipients;
    QStringList leftOut;
    for (ZK_User *contact : store()->contacts()) {
        if (store()->isMyId(contact->id()) || contact->authType() != CLDeclarations::Authed)
            continue;
        if (keys->needsVerification(contact->id()))
            leftOut << contact->name();
        else
            recipients.append(contact);
    }
    // With the flag set by an earlier agreement this question is skipped, which is what lets the
    // repeated call get past it.
    if (!leftOut.isEmpty() && !m_unverifiedLeftOut) {
        UserPrompt::question(
            this, QMessageBox::Warning, tr("Не всем контактам"),
            tr("Ваша организация требует сравнить код безопасности, прежде чем шифровать ключи для "
               "собеседника. Рассылку не получат: %1.")
                .arg(leftOut.join(QStringLiteral(", "))),
            {{tr("Отправить остальным"), QMessageBox::AcceptRole}, {tr("Отмена"), QMessageBox::RejectRole}},
            this, [this](int answer) {
                // Answer 0 is the first button listed, sending to the rest; any other answer
                // leaves everything as it was.
                if (answer != 0)
                    return;
                // The flag holds just for the nested call, so the next press asks again. That call
                // reads the text and the contacts afresh, so changes made while the question was
                // open count.
                m_unverifiedLeftOut = true;
                pressSend();
                m_unverifiedLeftOut = false;
            });
        return;
    }
    if (!KeyChangeNotice::needingNotice(*crypt(), recipients).isEmpty()) {
        // The flag is already back to false by the time the second question is answered, so the
        // agreement is captured here and restored for the repeated call. Without it the user would
        // be asked the first question again.
        const bool leftOutAgreed = m_unverifiedLeftOut;
        KeyChangeNotice::confirm(this, *crypt(), recipients, this, [this, leftOutAgreed](bool proceed) {
            if (!proceed)
                return;
            m_unverifiedLeftOut = leftOutAgreed;
            pressSend();
            m_unverifiedLeftOut = false;
        });
        return;
    }
    m_sendButton->hide();
    m_message->setReadOnly(true);
    m_progressBar->show();
    m_progress->show();

    // The total covers the whole list, including the user's own entry and contacts that get
    // nothing. walkOn() advances the bar for those it skips, so the count can still reach the
    // total.
    const CLDeclarations::Users &contacts = store()->contacts();
    m_count->setText(QString::number(contacts.size()));
    m_progressBar->setRange(0, contacts.size());
    m_progressBar->setValue(0);
    m_value->setText(QStringLiteral("0"));

    // Ids are queued rather than pointers, because contacts may disappear between two timer steps.
    m_pending.clear();
    for (const ZK_User *contact : contacts)
        m_pending.append(contact->id());
    m_text = text;
    // Must be set before walkOn(): when every contact is skipped, the walk ends inside that call
    // and finishWalk() clears the flag.
    m_sending = true;
    walkOn();
}

void MassMailingWidget::walkOn()
{
    // Skipped contacts are passed in the same turn without a pause. Of five contacts with two
    // skipped, three are handled, each followed by a pause, so at 200 ms the form returns after
    // about 600 ms.
    while (!m_pending.isEmpty()) {
        const int id = m_pending.takeFirst();
        ZK_User *contact = store()->findUserById(id);
        // The conditions of pressSend() are tested again, as a contact's state can change while
        // the walk is under way.
        if (!contact || store()->isMyId(id) || contact->authType() != CLDeclarations::Authed
            || crypt()->contactKeys()->needsVerification(id)) {
            incrementValue();
            continue;
        }
        if (!contact->lastGroupKey().isEmpty()) {
            sendTo(id, m_text);
        } else {
            QPointer<MassMailingWidget> guard(this);
            // The text is copied because the key may come after a later mailing has replaced
            // m_text.
            const QString text = m_text;
            crypt()->getGroupKey(
                contact,
                [guard, id, text] {
                    if (guard)
                        guard->sendTo(id, text);
                },
                this);
        }
        // The pause runs from the request, not from its answer, so a slow key does not hold up the
        // other contacts. The last contact is followed by a pause too, and the next call then
        // finds the queue empty.
        QTimer::singleShot(m_pause, this, &MassMailingWidget::walkOn);
        return;
    }
    finishWalk();
}

void MassMailingWidget::finishWalk()
{
    // The text stays in the field, and pressSend() accepts a new press from here on.
    m_sending = false;
    m_progressBar->hide();
    m_progress->hide();
    m_message->setReadOnly(false);
    m_sendButton->show();
}

void MassMailingWidget::sendTo(int contactId, const QString &text, bool ownKeyTried)
{
    // The contact is looked up anew on each entry, since this may run long after the walk reached
    // it. A null contact ends up with an invalid write key and is only counted.
    ZK_User *contact = store()->findUserById(contactId);
    // The server may know a key it handed out: the dialog gets one of the
    // client's own first.
    if (contact && !ownKeyTried && crypt()->writeKeyState(contact) == ZK_Crypt::WriteKeyState::MakeOwn) {
        QPointer<MassMailingWidget> guard(this);
        // The outcome is ignored: the second entry passes ownKeyTried as true, so a key is made at
        // most once per message and writeKey() then decides whether anything can be sent.
        crypt()->makeWriteKey(contact, this, [guard, contactId, text](bool) {
            if (guard)
                guard->sendTo(contactId, text, true);
        });
        return;
    }
    const ZK_Crypt::WriteKey writeKey = contact ? crypt()->writeKey(contact) : ZK_Crypt::WriteKey();
    // Counted after the early return above, so the detour through makeWriteKey() does not count a
    // contact twice.
    incrementValue();
    if (!writeKey.isValid()) {
        qCWarning(lcConversationHost) << "mass mailing: no dialog key for" << contactId << "- nothing sent";
        return;
    }
    // Signed on the crypto worker, like a text typed in the dialog.
    QPointer<WSClient> link(client());
    // The version is captured together with the key that seals the text, so the two still match if
    // a newer key arrives meanwhile. An empty result sends nothing.
    crypt()->sealTexts(contact, false, {text}, writeKey, this,
                       [link, contactId, version = writeKey.version](const QStringList &sealed) {
                           if (link && !sealed.isEmpty() && !sealed.first().isEmpty())
                               link->sendMessage(contactId, sealed.first(), version);
                       });
}

void MassMailingWidget::incrementValue()
{
    // The bar holds the count and the label is read back from it, so the two cannot drift apart.
    m_progressBar->setValue(m_progressBar->value() + 1);
    m_value->setText(QString::number(m_progressBar->value()));
}

} // namespace Administration

#include "moc_MassMailingWidget.cpp"
