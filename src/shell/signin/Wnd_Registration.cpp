/*
 * Collects a name, a login and a password typed twice, checks them on the spot and emits
 * registrate when nothing stands against them. The code sent along is not typed here:
 * onRegistrationCodeAccepted has to store it in m_code before doRegistration runs, or an empty one
 * is sent. The answer comes back through onRegistrationFailed or showRequestError, which write to
 * the same error line as the local checks. Editing a field wipes that line, so a message lasts
 * until the user starts to correct the input.
 */
#include "Wnd_Registration.h"

#include "ClickableLabel.h"
#include "ErrorLine.h"
#include "Parameters.h"
#include "PasswordStrength.h"
#include "PasswordStrengthPanel.h"
#include "PasswordValue.h"
#include "Settings.h"
#include "SignInForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

// buildForm has to run first: the style sheet and every connection below work on widgets it
// creates.
Wnd_Registration::Wnd_Registration(QWidget *parent, QuorvelSettings::Parameters *parameters,
                                   QuorvelSettings::Settings *settings)
    : SignInPage(parent)
    , m_parameters(parameters ? parameters : QuorvelSettings::Parameters::getInstance())
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
{
    buildForm();
    // Set before the style sheet is applied, since Qt matches property selectors when it polishes
    // a widget and does not look again when the property changes later.
    setProperty("linux", false);
    SignInForm::applyStyleSheet(this, QStringLiteral("Forms/Wnd/wnd_registration.qss"));

    // Press and release go to the same toggle, so the password is readable only while the eye is
    // held down. This depends on the two signals coming in pairs.
    connect(m_showPwd, &ClickableLabel::pressed, this, &Wnd_Registration::switchPasswordEchoMode);
    connect(m_showPwd, &ClickableLabel::released, this, &Wnd_Registration::switchPasswordEchoMode);
    connect(m_showPwdConfirm, &ClickableLabel::pressed, this, &Wnd_Registration::switchConfirmEchoMode);
    connect(m_showPwdConfirm, &ClickableLabel::released, this, &Wnd_Registration::switchConfirmEchoMode);
    connect(m_regBtn, &QPushButton::clicked, this, &Wnd_Registration::doRegistration);
    // Direct connections run in the order they were made: cancelRegistration goes out while the
    // fields are still filled, then clearForm empties them.
    connect(m_cancelBtn, &QPushButton::clicked, this, &Wnd_Registration::cancelRegistration);
    connect(m_cancelBtn, &QPushButton::clicked, this, &Wnd_Registration::clearForm);
    for (QLineEdit *edit : {m_name, m_login, m_pwd, m_pwdConfirm})
        connect(edit, &QLineEdit::textChanged, m_errorLabel, &ErrorLine::clear);
}

void Wnd_Registration::buildForm()
{
    setObjectName(QStringLiteral("Wnd_Registration"));
    m_nameIcon = SignInForm::makeLabel(QStringLiteral("nameIcon"), this);
    m_name = SignInForm::makeEdit(QStringLiteral("name"), this);
    m_loginIcon = SignInForm::makeLabel(QStringLiteral("loginIcon"), this);
    m_login = SignInForm::makeEdit(QStringLiteral("login"), this);
    // The lookahead refuses a doubled underscore, a doubled hyphen and any character other than
    // Latin letters, digits, hyphen and underscore; the final part asks for at least one
    // character. So ivan_petrov fits, while ivan__petrov and ivan.petrov do not. The minimum
    // length is not part of the pattern; doRegistration checks it.
    m_login->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("^(?!.*(__|--|[^-_A-Za-z0-9]|\\s)).+$"), Qt::CaseSensitive, QRegExp::RegExp),
        m_login));
    m_pwdIcon = SignInForm::makeLabel(QStringLiteral("pwdIcon"), this);
    m_pwd = SignInForm::makePasswordEdit(QStringLiteral("pwd"), this);
    m_showPwd = SignInForm::makeEye(QStringLiteral("showPwd"), this);
    m_confirmIcon = SignInForm::makeLabel(QStringLiteral("confirmIcon"), this);
    m_pwdConfirm = SignInForm::makeEdit(QStringLiteral("pwdConfirm"), this);
    m_pwdConfirm->setEchoMode(QLineEdit::Password);
    m_showPwdConfirm = SignInForm::makeEye(QStringLiteral("showPwdConfirm"), this);
    // Needs both password fields to exist already. The minimum is worked out from the policy once,
    // here, and handed over as a value.
    m_strength = new PasswordStrengthPanel(m_pwd, m_pwdConfirm,
                                           PasswordStrength::minimumGuessesLog10(m_settings->policy()), this);
    m_strength->setFixedWidth(ErrorLine::kWidth);
    m_strength->fitHeight();
    // A callback rather than fixed words, so that the name and login are read as they stand when
    // the panel asks.
    m_strength->setUserWords([this] { return QStringList {m_name->text(), m_login->text()}; });
    m_errorLabel = new ErrorLine(QStringLiteral("errorLabel"), this);
    m_errorLabel->describe({m_name, m_login, m_pwd, m_pwdConfirm});
    m_regBtn = SignInForm::makeButton(QStringLiteral("regBtn"), this);
    m_cancelBtn = SignInForm::makeButton(QStringLiteral("cancelBtn"), this);

    QVBoxLayout *column = startColumn(QStringLiteral("titel"), 0);
    column->addLayout(SignInForm::centredRow({m_nameIcon, m_name}));
    column->addLayout(SignInForm::centredRow({m_loginIcon, m_login}));
    column->addLayout(SignInForm::centredRow({m_pwdIcon, m_pwd, m_showPwd}));
    column->addLayout(SignInForm::centredRow({m_confirmIcon, m_pwdConfirm, m_showPwdConfirm}));
    SignInForm::addCentred(column, m_strength);
    SignInForm::addCentred(column, m_errorLabel);
    SignInForm::addCentred(column, m_regBtn);
    SignInForm::addCentred(column, m_cancelBtn);
    endColumn(column);

    // Comes last because it writes to the widgets created above without checking for null.
    retranslateUi();
}

void Wnd_Registration::retranslateUi()
{
    setWindowTitle(QStringLiteral("Form"));
    titleLabel()->setText(tr("Регистрация"));
    m_name->setPlaceholderText(tr("Отображамое имя"));
    m_login->setPlaceholderText(tr("Логин"));
    m_pwd->setPlaceholderText(tr("Пароль"));
    m_pwdConfirm->setPlaceholderText(tr("Повторите пароль"));
    m_regBtn->setText(tr("Зарегистрироваться"));
    m_cancelBtn->setText(tr("Отмена"));
    SignInForm::nameControls(this);
}

// The checks run in a fixed order and stop at the first failure, so one message is shown at a
// time. Passing them all leaves the fields filled, and a refusal from the server can be corrected
// without typing everything again.
void Wnd_Registration::doRegistration()
{
    const QString name = m_name->text();
    const QString login = m_login->text();
    const QString password = m_pwd->text();
    const QString confirm = m_pwdConfirm->text();

    // Both ends are allowed: a name of 49 characters passes and one of 50 is refused. Spaces at
    // the ends count, as the text is not trimmed.
    if (name.length() < m_parameters->getMinNameLength() || name.length() > kMaxNameLength) {
        m_errorLabel->setText(tr("Недопустимая длина имени"));
        return;
    }
    if (login.length() < m_parameters->getMinLoginLength()) {
        m_errorLabel->setText(tr("Недопустимая длина логина"));
        return;
    }
    // Compared before the length is looked at: abc with abd is reported as a mismatch, abc typed
    // twice as too short.
    if (password != confirm) {
        m_errorLabel->setText(tr("Пароли не совпадают"));
        return;
    }
    if (password.length() < kMinPasswordLength) {
        m_errorLabel->setText(tr("Пароль должен содержать хотя бы %1 символов").arg(kMinPasswordLength));
        return;
    }
    if (!PasswordValue().isOfGoodSymbols(password)) {
        m_errorLabel->setText(
            tr("В пароле можно использовать только латинские буквы (a–z, A–Z), цифры и символы "
               "- + = _ ` ~ ! @ # $ % ^ &"));
        return;
    }
    // The panel gives the reason as text ready to show; an empty string means it has no objection.
    const QString refusal = m_strength->refusal();
    if (!refusal.isEmpty()) {
        m_errorLabel->setText(refusal);
        return;
    }
    Q_EMIT registrate(name, login, password, m_code);
}

// Adds to what the line already shows, each message ending in a newline. An unknown key returns
// early and leaves the line as it was.
void Wnd_Registration::showError(const QString &key)
{
    QString message;
    if (key == QLatin1String("login"))
        message = tr("Пользователь с таким логином уже существует");
    else if (key == QLatin1String("email"))
        message = tr("Пользователь с таким eMail уже существует");
    else if (key == QLatin1String("password"))
        message = tr("Пароль не может быть пустым");
    else if (key == QLatin1String("name"))
        message = tr("Имя не может быть пустым");
    else if (key == QLatin1String("invited_by"))
        message = tr("Приглашение не действительно");
    else
        return;
    m_errorLabel->setText(m_errorLabel->text() + message + QLatin1Char('\n'));
}

// Leaves m_code alone, so the accepted code outlives a cleared form.
void Wnd_Registration::clearForm()
{
    for (QLineEdit *edit : {m_name, m_login, m_pwd, m_pwdConfirm})
        edit->clear();
}

// Only the first key is shown even when several arrive; an empty list changes nothing.
void Wnd_Registration::onRegistrationFailed(QStringList errors)
{
    if (!errors.isEmpty())
        showError(errors.first());
}

// Replaces the line's text, unlike showError, which appends.
void Wnd_Registration::showRequestError(const QString &error)
{
    m_errorLabel->setText(error);
}

void Wnd_Registration::onRegistrationCodeAccepted(QString code)
{
    m_code = code;
}

void Wnd_Registration::switchPasswordEchoMode()
{
    SignInForm::toggleEchoMode(m_pwd);
}

void Wnd_Registration::switchConfirmEchoMode()
{
    SignInForm::toggleEchoMode(m_pwdConfirm);
}

// Runs at each showing, so the user starts at the name even after leaving from another field.
void Wnd_Registration::showEvent(QShowEvent *event)
{
    SignInPage::showEvent(event);
    m_name->setFocus(Qt::OtherFocusReason);
}

#include "moc_Wnd_Registration.cpp"
