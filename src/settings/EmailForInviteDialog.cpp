/*
 * Asks for an email address and a letter language and leaves the sending to its caller, who can
 * read email() and language() once the dialog is accepted. The constructor first builds the
 * widgets with initUi(), then fills the language list and connects the signals. The send button
 * starts disabled and checkEmail() sets it anew on every text change, so a click can accept only
 * while the typed text passes EmailValue.
 */
#include "EmailForInviteDialog.h"

#include "EmailValue.h"
#include "Language.h"
#include "Settings.h"
#include "TextScale.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The id selectors match the object names set in initUi(), languageLable included, so a name
// changed on one side only loses its style. The @ words are not Qt style sheet syntax; the text
// goes through TextScale::styleSheet() before it is set. #send gives the look while disabled, and
// #send:enabled overrides it.
const char *const kInviteStyleSheet = R"(
#EmailForInviteDialog { background: @paper; border: 1px solid @fieldLine; }
* { font-family: "Open Sans"; }
#header { font-weight: bold; font-size: 18px; color: @accentText; }
QLineEdit { background: transparent; border: none; border-bottom: 1px solid @fieldLine; }
QComboBox { background: @bubble; }
#emailLabel, #languageLable { font-size: 11px; color: @textMuted; }
QPushButton { padding: 6px; border-radius: 12px; font-size: 15px; min-width: 110px; }
#send { color: @onAccent; background: @accentMuted; }
#send:enabled { color: @onAccent; background: @accent; }
#cancel { color: @accentText; background: none; }
)";

} // namespace

EmailForInviteDialog::EmailForInviteDialog(QWidget *parent, QuorvelSettings::Settings *settings)
    : BaseDialog(parent)
{
    // Comes first: the lines below use the buttons, the list and the field it creates.
    initUi();
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_send, &QPushButton::clicked, this, &QDialog::accept);
    // textChanged does not fire for the field's initial empty text, so the button has to be
    // disabled by hand.
    m_send->setEnabled(false);

    QuorvelSettings::Settings *store = settings ? settings : QuorvelSettings::Settings::getInstance();
    const QString russian = QStringLiteral("Русский");
    const QString english = QStringLiteral("English");
    // The application's language goes first and so becomes the preselected one. The code travels
    // as item data, 1 for Russian and 0 for English, because the position of each depends on this
    // order.
    if (QuorvelCommon::Language::fromString(store->getLanguage()) == QuorvelCommon::Language::Russian) {
        m_language->addItem(russian, 1);
        m_language->addItem(english, 0);
    } else {
        m_language->addItem(english, 0);
        m_language->addItem(russian, 1);
    }
    m_language->setCurrentIndex(0);
    connect(m_email, &QLineEdit::textChanged, this, &EmailForInviteDialog::checkEmail);
    // Has to follow the layout and the filling of the list, which decide the size hint. Each side
    // takes the larger value: a hint of 430 by 260 with the 400 by 300 minimum gives 430 by 300.
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

void EmailForInviteDialog::initUi()
{
    setObjectName(QStringLiteral("EmailForInviteDialog"));
    setWindowTitle(QStringLiteral("Form"));
    setMinimumSize(400, 300);
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(QString::fromLatin1(kInviteStyleSheet)));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(20);
    layout->setContentsMargins(9, 20, 9, 20);

    m_header = new QLabel(tr("Приглашение новой команды в Quorvel"), this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setWordWrap(false);
    m_header->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(m_header, 0, Qt::AlignHCenter);

    auto *inputs = new QHBoxLayout;
    inputs->setObjectName(QStringLiteral("horizontalLayout_3"));
    inputs->setSpacing(10);
    inputs->setContentsMargins(5, 5, 5, 5);
    auto *labels = new QVBoxLayout;
    auto *fields = new QVBoxLayout;
    auto *emailLabel = new QLabel(tr("Email: "), this);
    emailLabel->setObjectName(QStringLiteral("emailLabel"));
    auto *languageLabel = new QLabel(tr("Язык письма: "), this);
    languageLabel->setObjectName(QStringLiteral("languageLable"));
    labels->addWidget(emailLabel);
    labels->addWidget(languageLabel);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->setMinimumHeight(24);
    m_language->setDuplicatesEnabled(false);
    m_language->setFrame(true);
    // The labels beside the fields name them, without their colons (a
    // combo box is read by its label, its name is its choice).
    m_email->setAccessibleName(emailLabel->text().remove(QLatin1Char(':')).trimmed());
    emailLabel->setBuddy(m_email);
    languageLabel->setBuddy(m_language);
    fields->addWidget(m_email);
    fields->addWidget(m_language);
    inputs->addLayout(labels);
    inputs->addLayout(fields, 1);
    layout->addLayout(inputs);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    m_send = new QPushButton(tr("Отправить"), this);
    m_send->setObjectName(QStringLiteral("send"));
    m_cancel = new QPushButton(tr("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
}

QString EmailForInviteDialog::email() const
{
    return m_email->text();
}

// Gives the item's code, not its position: with Russian listed first, position 0 yields 1.
int EmailForInviteDialog::language() const
{
    return m_language->currentData().toInt();
}

void EmailForInviteDialog::checkEmail(const QString &email)
{
    m_send->setEnabled(EmailValue().isValid(email));
}

#include "moc_EmailForInviteDialog.cpp"
