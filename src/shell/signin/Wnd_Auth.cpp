/*
 * Shows the login form and sends out what the user typed or which way out was chosen; it does no
 * signing in itself. Return in a field and the sign-in button both lead to entrance(), which
 * either writes a complaint on the line under the fields or emits loginData(). Editing a field
 * clears that line, so code that fills the fields has to do so before it sets a message. The
 * outcome comes back through showError(), offerSignInAgain() or showRegistered(), and showEvent()
 * decides where the keyboard focus goes.
 */
#include "Wnd_Auth.h"

#include "Announcer.h"
#include "ClickableLabel.h"
#include "ErrorLine.h"
#include "PolicyNotice.h"
#include "Settings.h"
#include "SignInForm.h"
#include "ToolTipLabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

Wnd_Auth::Wnd_Auth(QWidget *parent, QuorvelSettings::Settings *settings)
    : SignInPage(parent)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
{
    // The sheet comes first: a line shown while the form is built (the
    // policy notice) is styled when it is shown, and inside the main window
    // Qt does not style it again when the page's sheet comes later.
    setProperty("linux", false);
    SignInForm::applyStyleSheet(this, QStringLiteral("Forms/Wnd/wnd_auth.qss"));
    buildForm();

    connect(m_loginEdit, &QLineEdit::returnPressed, this, &Wnd_Auth::entrance);
    // Press and release both toggle the echo mode, so the password is readable while the eye is
    // held and hidden again afterwards.
    connect(m_showPass, &ClickableLabel::pressed, this, &Wnd_Auth::switchPassEchoMode);
    connect(m_showPass, &ClickableLabel::released, this, &Wnd_Auth::switchPassEchoMode);
    connect(m_passwdEdit, &QLineEdit::returnPressed, this, &Wnd_Auth::entrance);
    connectWayOut(m_forgotButton, &Wnd_Auth::sgForgotPassword);
    // This also fires when the text is changed by code, not only by typing.
    connect(m_loginEdit, &QLineEdit::textChanged, m_errLabel, &ErrorLine::clear);
    connect(m_passwdEdit, &QLineEdit::textChanged, m_errLabel, &ErrorLine::clear);
    connect(m_entranceButton, &QPushButton::clicked, this, &Wnd_Auth::entrance);
    connectWayOut(m_regButton, &Wnd_Auth::regButtonClicked);
    connectWayOut(m_changeServerButton, &Wnd_Auth::changeServerButtonClicked);
}

void Wnd_Auth::connectWayOut(QPushButton *button, void (Wnd_Auth::*signal)())
{
    // Slots run in the order they were connected: the page's signal goes out first, and the fields
    // are emptied after its direct receivers have returned. The login needs a connection of its
    // own because clearFields() leaves it alone.
    connect(button, &QPushButton::clicked, this, signal);
    connect(button, &QPushButton::clicked, this, &Wnd_Auth::clearFields);
    connect(button, &QPushButton::clicked, m_loginEdit, &QLineEdit::clear);
}

void Wnd_Auth::buildForm()
{
    setObjectName(QStringLiteral("Wnd_Auth"));
    // Each icon is made right before its field: nameControls() finds the field by following the
    // focus chain, which keeps the order of creation.
    m_loginIcon = SignInForm::makeLabel(QStringLiteral("loginIcon"), this);
    m_loginEdit = SignInForm::makeEdit(QStringLiteral("loginEdit"), this);
    m_passwdIcon = SignInForm::makeLabel(QStringLiteral("passwdIcon"), this);
    m_passwdEdit = SignInForm::makePasswordEdit(QStringLiteral("passwdEdit"), this);
    m_showPass = SignInForm::makeEye(QStringLiteral("showPass"), this);
    m_forgotButton = SignInForm::makeButton(QStringLiteral("forgotButton"), this);
    m_errLabel = new ErrorLine(QStringLiteral("errLabel"), this);
    m_errLabel->describe({m_loginEdit, m_passwdEdit});
    m_policyNotice = new PolicyNotice(m_settings->policy(), this);
    m_entranceButton = SignInForm::makeButton(QStringLiteral("entranceButton"), this);
    m_regButton = SignInForm::makeButton(QStringLiteral("regButton"), this);
    m_changeServerButton = SignInForm::makeButton(QStringLiteral("changeServerButton"), this);

    // The label gets a function instead of a finished text, and each call of it reads the session
    // from the settings afresh.
    m_version = new ToolTipLabel([this] { return getSession(); }, this);
    m_version->setObjectName(QStringLiteral("version"));
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setText(QCoreApplication::applicationVersion());

    // This also makes the title label, which retranslateUi() needs. The widgets above were made as
    // children of the page and move into the scrolled content as they are added to the column.
    QVBoxLayout *column = startColumn(QStringLiteral("title"), 20);
    column->addLayout(SignInForm::centredRow({m_loginIcon, m_loginEdit}));

    // A block of its own keeps the forgotten-password button 2 pixels below the password row,
    // where the column would leave 20.
    auto *passwordBlock = new QVBoxLayout;
    passwordBlock->setSpacing(2);
    passwordBlock->addLayout(SignInForm::centredRow({m_passwdIcon, m_passwdEdit, m_showPass}));
    auto *forgotRow = new QHBoxLayout;
    // The left margin moves the centre of the row right by half its size: in a row 600 pixels wide
    // the button is centred at 390 instead of 300.
    forgotRow->setContentsMargins(180, 0, 0, 0);
    forgotRow->addStretch();
    forgotRow->addWidget(m_forgotButton);
    forgotRow->addStretch();
    passwordBlock->addLayout(forgotRow);
    column->addLayout(passwordBlock);

    SignInForm::addCentred(column, m_errLabel);
    SignInForm::addCentred(column, m_entranceButton);
    SignInForm::addCentred(column, m_regButton);
    SignInForm::addCentred(column, m_changeServerButton);
    SignInForm::addCentred(column, m_policyNotice);
    endColumn(column, m_version);

    // Comes last because it sets texts on nearly all the widgets made above, the title included.
    retranslateUi();
}

void Wnd_Auth::retranslateUi()
{
    setWindowTitle(QStringLiteral("Form"));
    titleLabel()->setText(tr("Вход в Quorvel"));
    m_loginEdit->setPlaceholderText(tr("Логин"));
    m_passwdEdit->setPlaceholderText(tr("Пароль"));
    m_forgotButton->setText(tr("Забыли пароль?"));
    m_entranceButton->setText(tr("Войти"));
    m_regButton->setText(tr("Регистрация"));
    m_changeServerButton->setText(tr("Выбор сервера"));
    m_policyNotice->retranslate();
    // Has to follow the placeholders, which give the fields and their icons their accessible
    // names.
    SignInForm::nameControls(this);
}

QString Wnd_Auth::getSession() const
{
    const QString session = SignInForm::sessionStart(*m_settings);
    return session.isEmpty() ? tr("Неизвестная сессия") : session;
}

void Wnd_Auth::entrance()
{
    const QString login = m_loginEdit->text();
    const QString password = m_passwdEdit->text();
    if (login.isEmpty()) {
        // Returning here keeps what was typed, so only the missing part has to be filled in.
        showLine(tr("Логин не введен"), false);
        return;
    }
    if (password.isEmpty()) {
        showLine(tr("Пароль не введен"), false);
        return;
    }
    // The texts were copied above, so the signal still carries the password. Clearing comes before
    // the signal because a receiver may call showError() at once, and its message would otherwise
    // be wiped. The login stays for another try.
    m_passwdEdit->clear();
    m_errLabel->clear();
    Q_EMIT loginData(login, password);
}

void Wnd_Auth::showError(QString error)
{
    showLine(error, false);
}

void Wnd_Auth::clearLogin()
{
    m_loginEdit->clear();
}

void Wnd_Auth::setLogin(const QString &login)
{
    m_loginEdit->setText(login);
}

void Wnd_Auth::offerSignInAgain(const QString &login, const QString &reason)
{
    // The fields are changed before the line is set, since each change of text clears it.
    m_passwdEdit->clear();
    m_loginEdit->setText(login);
    showLine(reason, false);
    // Takes effect at the next showEvent(), so this has to be called before the page is shown.
    m_showWithoutCursor = true;
}

void Wnd_Auth::showRegistered(const QString &login)
{
    m_passwdEdit->clear();
    m_loginEdit->setText(login);
    const QString text = tr("Регистрация завершена. Войдите с новым логином и паролем.");
    showLine(text, true);
    Announcer::announce(this, text);
    // The login is there: the password is what is left to type.
    m_passwdEdit->setFocus(Qt::OtherFocusReason);
}

void Wnd_Auth::showLine(const QString &text, bool notice)
{
    m_errLabel->setText(text);
    // A property never set reads as false, so an error shown first needs no restyling.
    if (m_errLabel->property("notice").toBool() != notice) {
        m_errLabel->setProperty("notice", notice);
        // A style sheet rule that depends on a property is not applied again when the property
        // changes; unpolishing and polishing makes Qt do it.
        m_errLabel->style()->unpolish(m_errLabel);
        m_errLabel->style()->polish(m_errLabel);
    }
}

void Wnd_Auth::clearFields()
{
    // Leaves the login in place, so the user has only the password to type again.
    m_passwdEdit->clear();
    m_errLabel->clear();
}

void Wnd_Auth::switchPassEchoMode()
{
    SignInForm::toggleEchoMode(m_passwdEdit);
}

void Wnd_Auth::showEvent(QShowEvent *event)
{
    SignInPage::showEvent(event);
    // Reads the flag and resets it in one step, so it holds for a single show.
    if (std::exchange(m_showWithoutCursor, false)) {
        // The page takes no text: keystrokes meant for a chat go nowhere.
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // A page that already knows the login, as after setLogin(), puts the cursor in the password
    // field.
    QLineEdit *target = m_loginEdit->text().isEmpty() ? m_loginEdit : m_passwdEdit;
    target->setFocus(Qt::OtherFocusReason);
}

#include "moc_Wnd_Auth.cpp"
