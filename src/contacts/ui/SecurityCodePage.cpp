/*
 * Shows the security code for one contact with its state, and lets the user mark the code as
 * verified or accept a new key. refresh() picks the key, computes the code from it and then has
 * retranslate() write the texts and set the buttons from the contact's key state. The buttons pass
 * the key on screen back to ContactKeys, which may refuse it; the page then refreshes and asks for
 * a new comparison. Changes reach the page through the contactChanged signal.
 */
#include "SecurityCodePage.h"

#include "Announcer.h"
#include "ContactKeys.h"
#include "DateText.h"
#include "KeyMark.h"
#include "SecurityCodeView.h"
#include "TextScale.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The @ names are not Qt style sheet syntax, so this text has to pass through
// TextScale::styleSheet() before it is set. A sheet applies to child widgets too, which is how the
// copy button inside SecurityCodeView gets its rule here.
const char *const kStyle = R"(
QWidget#security_code_page { background: @paper; font-family: "Open Sans"; }
QWidget#security_code_header { border-bottom: 1px solid @separator; }
QLabel#security_code_title { font-size: 18px; font-weight: bold; color: @accentText; }
QLabel#security_code_text { font-size: 13px; color: @text; }
QLabel#security_code_state { font-size: 13px; font-weight: bold; color: @text; }
QLabel#security_code_state[mark="1"] { color: @success; }
QLabel#security_code_state[mark="2"] { color: @error; }
QPushButton { font-size: 13px; color: @onAccent; background: @accent; border: none; border-radius: 4px;
              padding: 7px 14px; }
QPushButton:disabled { background: @disabled; }
QPushButton#security_code_back { color: @accentText; background: transparent; text-decoration: underline;
                                 padding: 4px 8px; }
QPushButton#security_code_copy { color: @accentText; background: transparent; border: 1px solid @accent; }
)";

QPushButton *button(const char *objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The id is kept beside the weak pointer: the keys are looked up by id, which still works once the
// user object is gone. Without a user the id is 0.
SecurityCodePage::SecurityCodePage(ZK_Crypt &crypt, ZK_User *user, QWidget *parent)
    : QWidget(parent)
    , m_crypt(crypt)
    , m_user(user)
    , m_userId(user ? user->id() : 0)
    , m_title(new QLabel(this))
    , m_explanation(new QLabel(this))
    , m_state(new QLabel(this))
    , m_code(new SecurityCodeView(this))
    , m_verify(button("security_code_verify", this))
    , m_accept(button("security_code_accept", this))
    , m_back(button("security_code_back", this))
{
    setObjectName(QStringLiteral("security_code_page"));
    // A QWidget subclass paints the background from its style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(QLatin1String(kStyle)));
    m_title->setObjectName(QStringLiteral("security_code_title"));
    m_explanation->setObjectName(QStringLiteral("security_code_text"));
    m_explanation->setWordWrap(true);
    m_explanation->setTextFormat(Qt::PlainText);
    m_state->setObjectName(QStringLiteral("security_code_state"));
    m_state->setWordWrap(true);
    m_state->setTextFormat(Qt::PlainText);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("security_code_header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(55);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->addStretch(1);
    headerLayout->addWidget(m_title);
    headerLayout->addStretch(1);
    headerLayout->addWidget(m_back);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(m_verify);
    actions->addWidget(m_accept);
    actions->addStretch(1);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(40, 20, 40, 20);
    body->setSpacing(16);
    body->addWidget(m_explanation);
    body->addWidget(m_state);
    body->addWidget(m_code);
    body->addLayout(actions);
    body->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addLayout(body, 1);

    connect(m_back, &QPushButton::clicked, this, &SecurityCodePage::back);
    connect(m_verify, &QPushButton::clicked, this, &SecurityCodePage::toggleVerified);
    connect(m_accept, &QPushButton::clicked, this, &SecurityCodePage::acceptShownKey);
    // The signal comes for any contact, so others are skipped. A first key arriving where there
    // was none is not announced, nor is a change that leaves the key as it was, such as a new
    // mark.
    connect(m_crypt.contactKeys(), &ContactKeys::contactChanged, this, [this](int userId) {
        if (userId != m_userId)
            return;
        const QByteArray before = m_shownKey;
        refresh();
        // What the eye sees change on the page, a screen reader hears.
        if (isVisible() && !before.isEmpty() && m_shownKey != before)
            Announcer::announce(this, m_state->text());
    });
    // The focus goes from the back button through the code to the actions. Of the two labels only
    // one is visible at a time, and Tab passes over the hidden one.
    setTabOrder(m_back, m_code->digitsLabel());
    setTabOrder(m_code->digitsLabel(), m_code->noCodeLabel());
    setTabOrder(m_code->noCodeLabel(), m_code->copyButton());
    setTabOrder(m_code->copyButton(), m_verify);
    setTabOrder(m_verify, m_accept);
    refresh();
}

void SecurityCodePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SecurityCodePage::refresh()
{
    const ContactKeys *keys = m_crypt.contactKeys();
    // The key remembered for the contact comes first; the one on the user object serves only when
    // there is none.
    m_shownKey = keys->currentKey(m_userId);
    if (m_shownKey.isEmpty() && m_user)
        m_shownKey = m_user->publicKey();
    // The code is set before retranslate(), which enables the verify button by whether the view
    // holds a code.
    m_code->setCode(m_shownKey.isEmpty() ? QString() : m_crypt.securityCode(m_userId, m_shownKey));
    retranslate();
    if (m_shownKey.isEmpty() && m_user && !m_keyAsked) {
        // The key passes the check of remembered keys and comes back here
        // as a change of the contact; an answer without one is not asked again.
        m_keyAsked = true;
        m_crypt.getPublicKey(
            m_user, [this] { refresh(); }, this);
    }
}

void SecurityCodePage::hideEvent(QHideEvent *event)
{
    // Hiding the page ends the limit of one request, so a later refresh without a key may ask
    // again.
    m_keyAsked = false;
    QWidget::hideEvent(event);
}

void SecurityCodePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored; the page was not opened anew, so nothing is read out.
    if (event->spontaneous())
        return;
    QStringList parts {m_title->text(), m_explanation->text(), m_state->text()};
    if (m_code->code().isEmpty())
        parts << m_code->noCodeLabel()->text();
    Announcer::announce(this, parts.join(QLatin1Char(' ')));
}

void SecurityCodePage::keyPressEvent(QKeyEvent *event)
{
    // Only a plain Escape counts; with a modifier held it goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit back();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Sets or removes the mark, whichever is the opposite of what is shown now. On success nothing is
// redrawn here: the new label and state come with contactChanged.
void SecurityCodePage::toggleVerified()
{
    ContactKeys *keys = m_crypt.contactKeys();
    // Read before the change, since it also picks the sentence announced afterwards.
    const bool verify = !keys->showsVerified(m_userId);
    // The code the user compared is the one on screen: when the key changed
    // meanwhile, the page shows the new code instead of marking anything.
    if (m_code->code().isEmpty() || !keys->setVerified(m_userId, verify, m_shownKey)) {
        refresh();
        Announcer::announce(this, tr("Код изменился, пока вы его сравнивали: сравните новый код."));
        return;
    }
    const QString name = m_user ? m_user->name() : QString();
    Announcer::announce(this,
                        verify ? tr("Код безопасности %1 отмечен как проверенный.").arg(name)
                               : tr("Отметка о проверке кода %1 снята.").arg(name));
}

// Passes the key on screen, not whatever is current, so that the user accepts the code they were
// looking at. A refusal is handled as in toggleVerified(): the page shows the present code and
// asks to compare again.
void SecurityCodePage::acceptShownKey()
{
    if (!m_crypt.contactKeys()->acceptNewKey(m_userId, m_shownKey)) {
        refresh();
        Announcer::announce(this, tr("Код изменился, пока вы его сравнивали: сравните новый код."));
        return;
    }
    const QString name = m_user ? m_user->name() : QString();
    Announcer::announce(this, tr("Новый код %1 принят. Он не отмечен как проверенный.").arg(name));
}

// Writes all texts and button states from the contact's keys. It runs at the end of refresh() and
// on a language change, and computes no code itself.
void SecurityCodePage::retranslate()
{
    const ContactKeys *keys = m_crypt.contactKeys();
    const QString name = m_user ? m_user->name() : QString();
    m_title->setText(tr("Код безопасности"));
    m_back->setText(tr("К диалогу"));
    m_explanation->setText(
        tr("Сравните этот код с кодом, который видит %1: при встрече или в звонке, прочитав его друг другу. "
           "Если коды совпадают, ключи вашей переписки шифруются для настоящих ключей вас обоих, а не для "
           "ключей, которые сервер подставил вместо них. Код меняется, когда меняется ключ одного из вас.")
            .arg(name));
    const ContactKeys::KeyState state = keys->state(m_userId);
    const KeyMark::Mark mark = KeyMark::of(keys, m_userId);
    // Without a valid time of change this stays empty, and the sentences below show empty
    // brackets.
    const QString changed = keys->changedAt(m_userId).isValid()
        ? QuorvelCommon::DateText::dateTime(keys->changedAt(m_userId))
        : QString();
    QString stateText;
    switch (state) {
    case ContactKeys::KeyState::Held:
        // Both values go in with one arg() call, which replaces them in a single pass: a name that
        // itself contains "%2" is left as it is. Two chained calls would put the date into the
        // name.
        stateText = tr("Сервер называет для %1 новый ключ (%2). Вы проверяли прежний код: пока вы не "
                       "примете новый, для нового ключа ничего не шифруется. Ниже — новый код.")
                        .arg(name, changed);
        break;
    case ContactKeys::KeyState::Changed:
        stateText = tr("Код безопасности %1 изменился (%2). Не проверен.").arg(name, changed);
        break;
    case ContactKeys::KeyState::Unconfirmed:
        stateText = tr("Сохранённые ключи были утрачены: этот ключ не с чем сравнить. Не проверен.");
        break;
    case ContactKeys::KeyState::Known:
    case ContactKeys::KeyState::Unknown:
        // These two states have no story of their own, so the text depends on the mark alone; a
        // contact without a key also ends up here.
        stateText = keys->showsVerified(m_userId) ? tr("Проверен.") : tr("Не проверен.");
        break;
    }
    m_state->setText(stateText);
    // The sheet colours the label by this property: 1 takes the success colour, 2 the error
    // colour, other values the plain text colour.
    m_state->setProperty("mark", int(mark));
    // Qt does not match property selectors again when a property changes; without this the label
    // would keep its former colour.
    m_state->style()->unpolish(m_state);
    m_state->style()->polish(m_state);
    // Asks the same question as toggleVerified(), so the label names what a click will do.
    m_verify->setText(keys->showsVerified(m_userId) ? tr("Снять отметку о проверке")
                                                    : tr("Отметить как проверенный"));
    m_verify->setEnabled(!m_code->code().isEmpty());
    m_accept->setText(tr("Принять новый код"));
    // Accepting makes sense only for a new key held aside; in the other states the button is
    // hidden.
    m_accept->setVisible(state == ContactKeys::KeyState::Held);
}
