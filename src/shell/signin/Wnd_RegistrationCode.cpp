/*
 * Takes a registration code, checks its length and emits checkCode with the trimmed text. The Next
 * button and the Return key both lead to tryCode, the key by way of an event filter on the field.
 * The code stays in the field while the answer is awaited: acceptance clears it, while a rejection
 * or a failed request only sets the error line.
 */
#include "Wnd_RegistrationCode.h"

#include "ErrorLine.h"
#include "SignInForm.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

// The limits 12 and 64 are written a second time in the validator's pattern in buildForm; change
// both together, or the field and tryCode will disagree about what is a valid code.
Wnd_RegistrationCode::Wnd_RegistrationCode(QWidget *parent)
    : SignInPage(parent)
    , m_minCodeLength(12)
    , m_maxCodeLength(64)
{
    buildForm();
    setProperty("linux", false);
    SignInForm::applyStyleSheet(this, QStringLiteral("Forms/Wnd/wnd_reg.qss"));

    connect(m_cancel, &QPushButton::clicked, this, &Wnd_RegistrationCode::cancelRegistration);
    connect(m_cancel, &QPushButton::clicked, m_codeEdit, &QLineEdit::clear);
    // Clearing a field that is already empty emits no textChanged, so the message about a too
    // short code would survive a cancel without this connection.
    connect(m_cancel, &QPushButton::clicked, m_error, &ErrorLine::clear);
    // The field's validator holds back returnPressed for a code that is still
    // too short; Return must tell the user why instead of doing nothing.
    m_codeEdit->installEventFilter(this);
    connect(m_codeEdit, &QLineEdit::textChanged, m_error, &ErrorLine::clear);
    connect(m_next, &QPushButton::clicked, this, &Wnd_RegistrationCode::tryCode);
}

void Wnd_RegistrationCode::buildForm()
{
    setObjectName(QStringLiteral("Wnd_RegistrationCode"));
    m_codeIcon = SignInForm::makeLabel(QStringLiteral("codeIcon"), this);
    m_codeEdit = SignInForm::makeEdit(QStringLiteral("codeEdit"), this);
    m_codeEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The arrow keys move the cursor as seen on the screen, also in text of mixed direction.
    m_codeEdit->setCursorMoveStyle(Qt::VisualMoveStyle);
    m_codeEdit->setClearButtonEnabled(true);
    // Characters outside the set and a 65th character cannot be typed. A shorter text counts as
    // unfinished, not wrong: abc-123, with 7 characters, may stand in the field but is not
    // acceptable input yet.
    m_codeEdit->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("([a-zA-Z0-9-]{12,64})"), Qt::CaseSensitive, QRegExp::RegExp), m_codeEdit));
    m_error = new ErrorLine(QStringLiteral("error"), this);
    m_error->describe({m_codeEdit});
    m_next = SignInForm::makeButton(QStringLiteral("next"), this);
    m_cancel = SignInForm::makeButton(QStringLiteral("cancel"), this);

    QVBoxLayout *column = startColumn(QStringLiteral("title"), 0);
    column->addLayout(SignInForm::centredRow({m_codeIcon, m_codeEdit}));
    SignInForm::addCentred(column, m_error);
    SignInForm::addCentred(column, m_next);
    SignInForm::addCentred(column, m_cancel);
    endColumn(column);

    retranslateUi();
}

void Wnd_RegistrationCode::retranslateUi()
{
    setWindowTitle(QStringLiteral("Form"));
    titleLabel()->setText(tr("Регистрация"));
    m_codeEdit->setPlaceholderText(tr("Код регистрации"));
    m_next->setText(tr("Далее"));
    m_cancel->setText(tr("Отмена"));
    SignInForm::nameControls(this);
}

// A code of 11 characters gets the message about the minimum, one of 12 to 64 is sent. The length
// is taken after trimming, so outer spaces do not count.
void Wnd_RegistrationCode::tryCode()
{
    const QString code = m_codeEdit->text().trimmed();
    if (code.length() < m_minCodeLength) {
        m_error->setText(tr("Минимальная длина кода регистрации %1 символов.").arg(m_minCodeLength));
        return;
    }
    if (code.length() > m_maxCodeLength) {
        m_error->setText(tr("Превышена максимальная длина кода регистрации."));
        return;
    }
    Q_EMIT checkCode(code);
}

// Both the main Return key and the keypad's Enter are caught. Returning true ends the event here,
// so the line edit never handles the key itself and tryCode runs once per press. Other events go
// on to the base class.
bool Wnd_RegistrationCode::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_codeEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            tryCode();
            return true;
        }
    }
    return SignInPage::eventFilter(watched, event);
}

// The clearing also fires textChanged when the field held text, which wipes an old error.
void Wnd_RegistrationCode::onRegistrationCodeAccepted()
{
    m_codeEdit->clear();
}

// The rejected code is left in place for correction; the first edit removes the message.
void Wnd_RegistrationCode::onRegistrationCodeRejected()
{
    m_error->setText(tr("Неверный код регистрации!"));
}

void Wnd_RegistrationCode::showRequestError(const QString &error)
{
    m_error->setText(error);
}

// Puts the keyboard in the code field at each showing, so the code can be typed at once.
void Wnd_RegistrationCode::showEvent(QShowEvent *event)
{
    SignInPage::showEvent(event);
    m_codeEdit->setFocus(Qt::OtherFocusReason);
}

#include "moc_Wnd_RegistrationCode.cpp"
