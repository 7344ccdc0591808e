/*
 * Lays out a contact's row: the avatar across both grid rows, the name with its key mark beside
 * it, the login below. The constructor starts with placeholder texts and connects the presence
 * signal, then initUi() puts in the contact's values; without a contact the placeholders stay.
 * Later changes come in through updateStatus(), updateAuthed() and setKeyMark().
 */
#include "ZkUserView.h"

#include "KeyMark.h"
#include "Parameters.h"
#include "StyleSheetCache.h"
#include "TextScale.h"
#include "ZK_User.h"
#include "ZkIconWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

ZkUserView::ZkUserView(ZK_User *user, QWidget *parent)
    : AbstractContactListItemView(parent)
    , m_user(user)
    , m_icon(new ZkIconWidget(this))
    , m_name(new QLabel(this))
    , m_login(new QLabel(this))
    , m_keyMark(KeyMark::label(this))
{
    setObjectName(QStringLiteral("ZkUserView"));
    setWindowTitle(QStringLiteral("Form"));
    resize(160, 60);
    setMaximumHeight(60);
    setAutoFillBackground(false);

    auto *layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    layout->setContentsMargins(10, 10, 10, 10);

    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(40, 40);
    QuorvelCommon::TextScale::setPointSize(m_icon, 16);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setText(QStringLiteral("Icon"));
    layout->addWidget(m_icon, 0, 0, 2, 1);

    m_name->setObjectName(QStringLiteral("name"));
    QFont nameFont;
    nameFont.setFamily(QStringLiteral("“Halvetica”,Arial,sans-serif"));
    nameFont.setWeight(75);
    m_name->setFont(nameFont);
    QuorvelCommon::TextScale::setPointSize(m_name, 13);
    // Names and logins come from the server: shown as plain text, never as markup.
    m_name->setTextFormat(Qt::PlainText);
    // A dynamic property, which style sheet rules can select on; updateAuthed() sets the real
    // value.
    m_name->setProperty("authed", false);
    m_name->setText(QStringLiteral("Name"));
    // The key's mark right after the name.
    auto *nameLine = new QHBoxLayout;
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->addWidget(m_name);
    nameLine->addWidget(m_keyMark);
    nameLine->addStretch(1);
    layout->addLayout(nameLine, 0, 1);

    m_login->setObjectName(QStringLiteral("login"));
    m_login->setTextFormat(Qt::PlainText);
    m_login->setText(QStringLiteral("Login"));
    layout->addWidget(m_login, 1, 1);

    // The connection ends by itself when either the contact or the row is destroyed.
    if (user)
        connect(user, &ZK_User::sgStatusChanged, this, &ZkUserView::updateStatus);
    initUi();
    // Asked once, so a change of this setting shows only in rows built afterwards.
    if (QuorvelSettings::Parameters::getInstance()->getHiddenLogin())
        m_login->hide();
    setStyleSheet(StyleSheetCache::get(QStringLiteral("Forms/ContactList/ItemViews/ZkUserView.qss")));
}

ZKModelAbstract *ZkUserView::getModel() const
{
    return m_user.data();
}

void ZkUserView::initUi()
{
    if (!m_user)
        return;
    m_name->setText(m_user->name());
    m_login->setText(m_user->login());
    initIcon(m_icon, m_user->iconData(), m_user->name());
    m_icon->setDrawStatus(true);
    // The signal tells only of later changes, so the present status is read here.
    m_icon->setOnline(m_user->status() == CLDeclarations::Online);
    m_icon->update();
    updateAuthed(CLDeclarations::authTypeToString(m_user->authType()));
}

// The number is cast without a range check, so it has to be a KeyMark::Mark value.
void ZkUserView::setKeyMark(int mark)
{
    KeyMark::show(m_keyMark, KeyMark::Mark(mark));
}

// The contact argument goes unused because the constructor connects this slot to the row's own
// contact only.
void ZkUserView::updateStatus(ZK_User *, CLDeclarations::Status status)
{
    m_icon->setOnline(status == CLDeclarations::Online);
    // setOnline() only stores the flag; without update() the old dot would stay until some other
    // repaint.
    m_icon->update();
}

void ZkUserView::updateAuthed(const QString &authed)
{
    m_name->setProperty("authed", authed == QLatin1String("authed") || authed == QLatin1String("self"));
    // A changed property does not restyle a widget by itself. Unpolishing and polishing makes the
    // style match its rules against the new value.
    style()->unpolish(m_name);
    style()->polish(m_name);
}

#include "moc_ZkUserView.cpp"
