/*
 * Shows the settings menu: checkable entries, a link to the F.A.Q. and the version texts. A click
 * goes to the entry's slot, which has choose() keep a single entry checked and then emits the
 * signal for the matching page; the pages themselves are unknown here. showAccount() takes the
 * same path from code. The version labels stay empty until updateVersion() is called, and the
 * source set through setVersionText() is shared by all instances.
 */
#include "SettingsWidget.h"

#include "KitStyle.h"
#include "PaletteIcon.h"
#include "Parameters.h"
#include "QZKLabel.h"
#include "ScrollingBody.h"
#include "Settings.h"
#include "SettingsMenuEntryAccessible.h"
#include "SharedDefaults.h"
#include "ToolTipLabel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPushButton *menuEntry(QWidget *menu, const char *name, const QString &picture, const QString &text)
{
    auto *button = new QPushButton(text, menu);
    // The entry's picture in muted text, on the chosen entry's accent in its
    // text colour, following the scheme (a style sheet's icon for ":checked"
    // is read once, when the entry is first styled, and would not follow the
    // choice).
    const QString folder = QStringLiteral(":/style/newStyle/pics/prop/");
    // For the picture "user" the two files are prop/user.png and prop/user_active.png, so a new
    // entry needs both.
    PaletteIcon::followChoice(button, folder + picture + QStringLiteral(".png"),
                              folder + picture + QStringLiteral("_active.png"));
    button->setObjectName(QLatin1String(name));
    button->setMinimumHeight(60);
    // Tab reaches the entries; a click leaves focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setFlat(true);
    button->setCheckable(true);
    SettingsMenuEntryAccessible::mark(button);
    return button;
}

} // namespace

// Null arguments fall back to the process-wide objects. The pointers are kept for updateVersion()
// and getSession(), so the objects must outlive the widget.
SettingsWidget::SettingsWidget(QWidget *parent, QuorvelSettings::Settings *settings,
                               QuorvelSettings::Parameters *parameters)
    : QWidget(parent)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
    , m_parameters(parameters ? parameters : QuorvelSettings::Parameters::getInstance())
{
    setObjectName(QStringLiteral("SettingsWidget"));
    setAttribute(Qt::WA_StyledBackground);
    resize(418, 391);
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *title = new QLabel(tr("Настройки"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFixedHeight(55);
    title->setAlignment(Qt::AlignCenter);
    title->setTextFormat(Qt::RichText);
    outer->addWidget(title);

    // The entries and the texts under them scroll where the desktop's text
    // is so large that they do not fit a small screen's window; otherwise
    // the body is as high as the pane and shows them all.
    auto *layout = new QVBoxLayout(SettingsPages::addScrollingBody(this, outer, QStringLiteral("menuBody")));
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 15);

    m_account = menuEntry(this, "account", QStringLiteral("user"), tr("Аккаунт"));
    // Only marks the entry: setChecked() does not emit clicked(), so no page is opened from the
    // constructor.
    m_account->setChecked(true);
    m_security = menuEntry(this, "security", QStringLiteral("secure"), tr("Безопасность"));
    // Qt's own exclusiveness stays off, as is a push button's default; choose() does that work for
    // all four entries.
    m_security->setAutoExclusive(false);
    m_choiceOfLanguage = menuEntry(this, "choiceOfLanguage", QStringLiteral("language"), tr("Язык"));
    m_calls = menuEntry(this, "calls", QStringLiteral("call"), tr("Звонки"));
    m_calls->setDefault(false);
    // Adding an entry to the body's layout also makes the body its parent in place of this widget.
    for (QPushButton *entry : {m_account, m_security, m_choiceOfLanguage, m_calls})
        layout->addWidget(entry);
    // Takes up the spare height, which keeps the link and the versions at the bottom.
    layout->addStretch();

    m_faq = new QZKLabel(QStringLiteral("F.A.Q."), this);
    m_faq->setObjectName(QStringLiteral("faq"));
    QFont faqFont = m_faq->font();
    faqFont.setBold(true);
    faqFont.setUnderline(true);
    m_faq->setFont(faqFont);
    m_faq->setFrameShape(QFrame::NoFrame);
    m_faq->setAlignment(Qt::AlignCenter);
    m_faq->setIndent(0);
    m_faq->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_faq);

    auto *versions = new QVBoxLayout;
    versions->setObjectName(QStringLiteral("verticalLayout_2"));
    versions->setContentsMargins(0, 6, 0, 0);
    m_quorvelVersion = new ToolTipLabel(this);
    m_quorvelVersion->setObjectName(QStringLiteral("quorvelVersion"));
    m_quorvelVersion->setAlignment(Qt::AlignCenter);
    m_quorvelVersion->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_quorvelVersion->setFocusPolicy(Qt::StrongFocus); // Tab reaches the text to read or copy
    m_serverVersion = new QLabel(this);
    m_serverVersion->setTextFormat(Qt::PlainText); // the version text is the server's
    m_serverVersion->setObjectName(QStringLiteral("serverVersion"));
    m_serverVersion->setAlignment(Qt::AlignCenter);
    m_serverVersion->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_serverVersion->setFocusPolicy(Qt::StrongFocus); // Tab reaches the text to read or copy
    versions->addWidget(m_quorvelVersion);
    versions->addWidget(m_serverVersion);
    layout->addLayout(versions);

    // The children already carry their object names, which the sheet's name selectors need when it
    // is applied.
    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Settings/SettingsWidget.qss"))));

    // Connected to clicked() and not toggled(), so the setChecked() calls in choose() do not set
    // off the slots again.
    connect(m_account, &QPushButton::clicked, this, &SettingsWidget::onAccountClicked);
    connect(m_security, &QPushButton::clicked, this, &SettingsWidget::onSecurityClicked);
    connect(m_choiceOfLanguage, &QPushButton::clicked, this, &SettingsWidget::onChoiceOfLanguageClicked);
    connect(m_calls, &QPushButton::clicked, this, &SettingsWidget::onCallsClicked);
    connect(m_faq, &QZKLabel::clicked, this, [] { QDesktopServices::openUrl(faqUrl()); });
}

QUrl SettingsWidget::faqUrl()
{
    return QUrl(QStringLiteral("https://support.quorvel.example/faq"));
}

// Qt has already flipped the entry when clicked() arrives, and checked is its new state. With
// Security open, a click on Calls gives true: the other three are cleared and the caller opens the
// page. A second click on Calls gives false: the entry is checked again and the caller emits
// nothing, so the page is not reopened.
bool SettingsWidget::choose(QPushButton *entry, bool checked)
{
    if (!checked) {
        // The checked entry was clicked again: it stays the one.
        entry->setChecked(true);
        return false;
    }
    for (QPushButton *other : {m_account, m_security, m_choiceOfLanguage, m_calls}) {
        if (other != entry)
            other->setChecked(false);
    }
    return true;
}

// As setChecked() does not emit clicked(), the slot is called by hand with the state a click would
// have given. Unlike a second click, this emits openAccountWidget even if the account entry was
// already chosen.
void SettingsWidget::showAccount()
{
    m_account->setChecked(true);
    onAccountClicked(true);
}

void SettingsWidget::onAccountClicked(bool checked)
{
    if (choose(m_account, checked))
        emit openAccountWidget();
}

void SettingsWidget::onSecurityClicked(bool checked)
{
    if (choose(m_security, checked))
        emit openSecurityWidget();
}

void SettingsWidget::onChoiceOfLanguageClicked(bool checked)
{
    if (choose(m_choiceOfLanguage, checked))
        emit openChoiceOfLanguageWidget();
}

void SettingsWidget::onCallsClicked(bool checked)
{
    if (choose(m_calls, checked))
        emit openCallSettingsWidget();
}

namespace {

// A local static is made on first use, so the source can be set before any menu exists. It starts
// as an empty function, which updateVersion() tests for.
std::function<QString()> &versionText()
{
    static std::function<QString()> text;
    return text;
}

} // namespace

// Takes effect at the next updateVersion(); a text already on show stays as it is. Passing an
// empty function brings back the application's own version.
void SettingsWidget::setVersionText(std::function<QString()> text)
{
    versionText() = std::move(text);
}

void SettingsWidget::updateVersion()
{
    // The release beside the version: the number an update offers.
    QString shown = QCoreApplication::applicationVersion();
    // One leading "v" is dropped: "v1.4" becomes "1.4", and "1.4" stays.
    if (shown.startsWith(QLatin1Char('v')))
        shown.remove(0, 1);
    // The source's text replaces the number entirely and is shown as given, even with a leading
    // "v".
    if (versionText())
        shown = versionText()();
    m_quorvelVersion->setText(tr("Версия Quorvel: %1").arg(shown));
    // The session is read whenever the label calls the getter, not now, so a later change of
    // session is picked up. The label belongs to this widget's tree, so the captured pointer lasts
    // as long as it does.
    m_quorvelVersion->setToolTipTextGetter([this] { return getSession(); });
    m_serverVersion->setText(tr("Версия сервера: %1").arg(m_parameters->getServerVersiuon()));
}

// Only the start of the session id is returned; left() gives the whole text when the id is shorter
// than kSessionPrefixLength.
QString SettingsWidget::getSession() const
{
    const QString session = m_settings->session();
    if (session.isEmpty())
        return tr("Неизвестная сессия");
    return session.left(kSessionPrefixLength);
}

#include "moc_SettingsWidget.cpp"
