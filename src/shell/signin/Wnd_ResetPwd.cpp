/*
 * Leads through a password reset in two steps held in one stack: the first emits getCode with an
 * e-mail address, the second emits saveNewPassword with the code and the new password. Going
 * forward depends on onPasswordResetRequestResult(true); a cancel or a saved password leads back
 * to the first step. Each step has its own error line, and showStep alone decides which step is in
 * front, how large the stack is and whether the login field shows. The policy in m_settings
 * decides whether a login is needed and is asked again at each check.
 */
#include "Wnd_ResetPwd.h"

#include "ClickableLabel.h"
#include "ErrorLine.h"
#include "PasswordStrength.h"
#include "PasswordStrengthPanel.h"
#include "PasswordStretch.h"
#include "PasswordValue.h"
#include "Settings.h"
#include "SignInForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// The order matters: buildForm creates what the connections use, and showStep at the end brings
// the sizes and the login field in line with the first step before the page is seen.
Wnd_ResetPwd::Wnd_ResetPwd(QWidget *parent, QuorvelSettings::Settings *settings)
    : SignInPage(parent)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
{
    buildForm();
    // Set on the two step widgets and not on the page itself, and before the style sheet, whose
    // property selectors are matched when a widget is polished.
    m_request->setProperty("linux", false);
    m_save->setProperty("linux", false);
    SignInForm::applyStyleSheet(this, QStringLiteral("Forms/Wnd/wnd_pwd_restore.qss"));

    connect(m_cancel, &QPushButton::clicked, this, &Wnd_ResetPwd::onCancelButtonClicked);

    connect(m_emailEdit, &QLineEdit::textChanged, m_requestError, &ErrorLine::clear);
    connect(m_emailEdit, &QLineEdit::returnPressed, this, &Wnd_ResetPwd::checkEmail);
    connect(m_sendCode, &QPushButton::clicked, this, &Wnd_ResetPwd::checkEmail);

    // Return in any field of the second step submits the whole step, just as the save button does;
    // checkCode then tells whether something is still missing.
    for (QLineEdit *edit : {m_codeEdit, m_loginEdit, m_passwdEdit, m_confirmEdit}) {
        connect(edit, &QLineEdit::textChanged, m_restoreError, &ErrorLine::clear);
        connect(edit, &QLineEdit::returnPressed, this, &Wnd_ResetPwd::checkCode);
    }
    connect(m_savePass, &QPushButton::clicked, this, &Wnd_ResetPwd::checkCode);

    // One toggle serves press and release, so the text shows only while the eye is held.
    connect(m_showPass, &ClickableLabel::pressed, this, &Wnd_ResetPwd::switchPassEchoMode);
    connect(m_showPass, &ClickableLabel::released, this, &Wnd_ResetPwd::switchPassEchoMode);
    connect(m_showConfirm, &ClickableLabel::pressed, this, &Wnd_ResetPwd::switchConfirmEchoMode);
    connect(m_showConfirm, &ClickableLabel::released, this, &Wnd_ResetPwd::switchConfirmEchoMode);

    showStep(m_request);
}

// The cancel button stands outside the stack and so serves both steps. retranslateUi comes last
// because it writes to widgets of both steps.
void Wnd_ResetPwd::buildForm()
{
    setObjectName(QStringLiteral("Wnd_ResetPwd"));
    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_stackedWidget->addWidget(buildRequestStep());
    m_stackedWidget->addWidget(buildSaveStep());
    m_cancel = SignInForm::makeButton(QStringLiteral("cancel"), this);

    QVBoxLayout *column = startColumn(QStringLiteral("title"), 20);
    column->addWidget(m_stackedWidget);
    SignInForm::addCentred(column, m_cancel);
    endColumn(column);

    retranslateUi();
}

// The page is the parent only at first: adding the step to the stack makes it a child of the
// stack. The pointer is also kept in m_request, which showStep and the constructor use.
QWidget *Wnd_ResetPwd::buildRequestStep()
{
    m_request = new QWidget(this);
    m_request->setObjectName(QStringLiteral("request"));
    m_emailIcon = SignInForm::makeLabel(QStringLiteral("emailIcon"), m_request);
    m_emailEdit = SignInForm::makeEdit(QStringLiteral("emailEdit"), m_request);
    m_requestError = new ErrorLine(QStringLiteral("requestError"), m_request);
    m_requestError->describe({m_emailEdit});
    m_sendCode = SignInForm::makeButton(QStringLiteral("sendCode"), m_request);

    auto *column = new QVBoxLayout(m_request);
    column->setSpacing(10);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(SignInForm::centredRow({m_emailIcon, m_emailEdit}));
    SignInForm::addCentred(column, m_requestError);
    SignInForm::addCentred(column, m_sendCode);
    return m_request;
}

// The login row is always built, whatever the policy says; showStep hides or shows it, so the
// field can be read and cleared without a null check.
QWidget *Wnd_ResetPwd::buildSaveStep()
{
    m_save = new QWidget(this);
    m_save->setObjectName(QStringLiteral("save"));
    m_codeIcon = SignInForm::makeLabel(QStringLiteral("codeIcon"), m_save);
    m_codeEdit = SignInForm::makeEdit(QStringLiteral("codeEdit"), m_save);
    m_loginIcon = SignInForm::makeLabel(QStringLiteral("loginIcon"), m_save);
    m_loginEdit = SignInForm::makeEdit(QStringLiteral("loginEdit"), m_save);
    m_passwdIcon = SignInForm::makeLabel(QStringLiteral("passwdIcon"), m_save);
    m_passwdEdit = SignInForm::makePasswordEdit(QStringLiteral("passwdEdit"), m_save);
    m_showPass = SignInForm::makeEye(QStringLiteral("showPass"), m_save);
    m_confirmIcon = SignInForm::makeLabel(QStringLiteral("confirmIcon"), m_save);
    m_confirmEdit = SignInForm::makeEdit(QStringLiteral("confirmEdit"), m_save);
    m_confirmEdit->setEchoMode(QLineEdit::Password);
    m_showConfirm = SignInForm::makeEye(QStringLiteral("showConfirm"), m_save);
    // The required strength is computed once from the policy at this point, unlike asksLogin,
    // which reads the policy at each call.
    m_strength = new PasswordStrengthPanel(
        m_passwdEdit, m_confirmEdit, PasswordStrength::minimumGuessesLog10(m_settings->policy()), m_save);
    m_strength->setFixedWidth(ErrorLine::kWidth);
    m_strength->fitHeight();
    // The address comes from m_email because checkEmail has emptied the e-mail field by the time
    // this step is in front. Both words are read when the panel asks, not now.
    m_strength->setUserWords([this] { return QStringList {m_email, m_loginEdit->text()}; });
    m_restoreError = new ErrorLine(QStringLiteral("restoreError"), m_save);
    m_restoreError->describe({m_codeEdit, m_loginEdit, m_passwdEdit, m_confirmEdit});
    m_savePass = SignInForm::makeButton(QStringLiteral("savePass"), m_save);

    auto *column = new QVBoxLayout(m_save);
    column->setSpacing(20);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(SignInForm::centredRow({m_codeIcon, m_codeEdit}));
    column->addLayout(SignInForm::centredRow({m_loginIcon, m_loginEdit}));
    column->addLayout(SignInForm::centredRow({m_passwdIcon, m_passwdEdit, m_showPass}));
    column->addLayout(SignInForm::centredRow({m_confirmIcon, m_confirmEdit, m_showConfirm}));
    SignInForm::addCentred(column, m_strength);
    SignInForm::addCentred(column, m_restoreError);
    SignInForm::addCentred(column, m_savePass);
    return m_save;
}

// Sets the texts of both steps, the hidden one and a hidden login field included, so nothing needs
// translating again when the step changes.
void Wnd_ResetPwd::retranslateUi()
{
    setWindowTitle(QStringLiteral("Form"));
    titleLabel()->setText(tr("Восстановление пароля"));
    m_emailEdit->setPlaceholderText(tr("Почта"));
    m_sendCode->setText(tr("Отправить"));
    m_codeEdit->setPlaceholderText(tr("Проверочный код"));
    m_loginEdit->setPlaceholderText(tr("Логин"));
    m_passwdEdit->setPlaceholderText(tr("Новый пароль"));
    m_confirmEdit->setPlaceholderText(tr("Подтверждение пароля"));
    m_savePass->setText(tr("Сохранить"));
    m_cancel->setText(tr("Отмена"));
    SignInForm::nameControls(this);
}

// The stack takes the height of the step in front only, so the cancel button
// stays right under the first step's shorter form.
void Wnd_ResetPwd::showStep(QWidget *step)
{
    // Read anew at each change of step, so a policy that arrived in the meantime takes effect when
    // the second step opens.
    const bool login = asksLogin();
    m_loginIcon->setVisible(login);
    m_loginEdit->setVisible(login);
    // A stacked layout takes the largest size hint of its pages but counts an Ignored direction as
    // zero. With hints of 120 and 400 pixels in height and the first step in front, the stack asks
    // for 120 instead of 400.
    for (QWidget *page : {m_request, m_save}) {
        const QSizePolicy::Policy policy = page == step ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    // The policies must be set before this point, as adjustSize works from the size hint they
    // give.
    m_stackedWidget->setCurrentWidget(step);
    m_stackedWidget->adjustSize();
}

// Every mode other than Off counts as stretching, so a mode added later would ask for the login
// too.
bool Wnd_ResetPwd::asksLogin() const
{
    return PasswordStretch::modeOf(m_settings->policy()) != PasswordStretch::Mode::Off;
}

// Only an address that is empty after trimming is stopped here; its form is not checked.
void Wnd_ResetPwd::checkEmail()
{
    const QString email = m_emailEdit->text().trimmed();
    if (email.isEmpty()) {
        m_requestError->setText(tr("Пожалуйста, введите email."));
        return;
    }
    // Kept before the field is cleared, since the strength estimate of the second step still needs
    // the address.
    m_email = email;
    // Clearing wipes the error line through textChanged. It therefore comes before getCode: a
    // listener that answers at once with a failure would otherwise see its message erased.
    m_emailEdit->clear();
    Q_EMIT getCode(email);
}

// Checks in turn for missing fields, length, equality, allowed characters and strength, and stops
// at the first failure with all input left in place. Here the length comes before the comparison:
// abc with abd is reported as too short, not as a mismatch.
void Wnd_ResetPwd::checkCode()
{
    const QString code = m_codeEdit->text();
    const QString password = m_passwdEdit->text();
    const QString confirm = m_confirmEdit->text();
    // Without the stretch the login is sent empty, even if text is left in the hidden field.
    const QString login = asksLogin() ? m_loginEdit->text().trimmed() : QString();
    // The login counts as missing only while the policy asks for it; otherwise its empty value
    // would block every attempt.
    if (code.isEmpty() || password.isEmpty() || confirm.isEmpty() || (asksLogin() && login.isEmpty())) {
        m_restoreError->setText(tr("Заполните все поля!"));
        return;
    }
    if (password.length() < kMinPasswordLength) {
        m_restoreError->setText(tr("Минимальная длина пароля %1 символов.").arg(kMinPasswordLength));
        return;
    }
    if (password != confirm) {
        m_restoreError->setText(tr("Пароли не совпадают!"));
        return;
    }
    if (!PasswordValue().isOfGoodSymbols(password)) {
        m_restoreError->setText(
            tr("В пароле можно использовать только латинские буквы (a–z, A–Z), цифры и символы "
               "- + = _ ` ~ ! @ # $ % ^ &"));
        return;
    }
    // Asked last, so a strength message appears only for a password that meets the simpler rules.
    // An empty string means no objection.
    const QString refusal = m_strength->refusal();
    if (!refusal.isEmpty()) {
        m_restoreError->setText(refusal);
        return;
    }
    // The values to send are already copied into locals. The clearing wipes the error line, so it
    // has to precede the signal in case a listener reports a failure at once. The login stays in
    // its field, and after a failed save only the code and the passwords are typed again.
    m_codeEdit->clear();
    m_passwdEdit->clear();
    m_confirmEdit->clear();
    Q_EMIT saveNewPassword(code, password, login);
}

// On success the step is changed first, so that the code field is on the page in front when it
// gets the focus. On failure the first step stays and shows the message.
void Wnd_ResetPwd::onPasswordResetRequestResult(bool result)
{
    if (result) {
        showStep(m_save);
        m_codeEdit->setFocus(Qt::OtherFocusReason);
    } else {
        m_requestError->setText(tr("Ошибка в email!"));
    }
}

// Success leaves the page by the same cancel signal as giving up, so a listener cannot tell the
// two apart by it. A failure keeps the second step open.
void Wnd_ResetPwd::onPasswordResetResult(bool result)
{
    if (result) {
        Q_EMIT cancel();
        showStep(m_request);
    } else {
        m_restoreError->setText(tr("Ошибка в сохранении пароля!"));
    }
}

void Wnd_ResetPwd::showRequestError(const QString &error)
{
    // The line is picked by the step in front, so the message never lands on the hidden one.
    ErrorLine *line = m_stackedWidget->currentWidget() == m_save ? m_restoreError : m_requestError;
    line->setText(error);
}

// Brings the page back to its starting state, the remembered address included.
void Wnd_ResetPwd::clearAll()
{
    for (QLineEdit *edit : {m_emailEdit, m_codeEdit, m_loginEdit, m_passwdEdit, m_confirmEdit})
        edit->clear();
    m_email.clear();
    // Needed besides the clearing of the fields: one that is already empty emits no textChanged,
    // so the request to enter an e-mail would otherwise stay on the line.
    m_requestError->clear();
    m_restoreError->clear();
    showStep(m_request);
}

// Everything typed is gone before cancel is emitted, so a listener finds the page back at its
// first step.
void Wnd_ResetPwd::onCancelButtonClicked()
{
    clearAll();
    Q_EMIT cancel();
}

void Wnd_ResetPwd::switchPassEchoMode()
{
    SignInForm::toggleEchoMode(m_passwdEdit);
}

void Wnd_ResetPwd::switchConfirmEchoMode()
{
    SignInForm::toggleEchoMode(m_confirmEdit);
}

// The code field is where the user goes on after a code was sent; in the
// first step it is hidden, so the e-mail field takes the focus instead.
void Wnd_ResetPwd::showEvent(QShowEvent *event)
{
    // The base class goes first, so the focus chosen below is the last one set during the event.
    SignInPage::showEvent(event);
    QLineEdit *target = m_stackedWidget->currentWidget() == m_save ? m_codeEdit : m_emailEdit;
    target->setFocus(Qt::OtherFocusReason);
}

#include "moc_Wnd_ResetPwd.cpp"
