#include "Wnd_PinCode.h"

#include "Parameters.h"
#include "PasswordStretch.h"
#include "QmlPage.h"
#include "Settings.h"
#include "SharedQmlEngine.h"
#include "SignInForm.h"
#include "ZK_Crypt.h"
#include "signin_logging.h"

#include <QMetaObject>

Wnd_PinCode::Wnd_PinCode(QWidget *parent, QuorvelSettings::Settings *settings,
                         QuorvelSettings::Parameters *parameters)
    : QQuickWidget(SharedQmlEngine::engine(), parent)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
    , m_parameters(parameters ? parameters : QuorvelSettings::Parameters::getInstance())
    , m_page(new QmlPage(this))
{
    m_page->setName(QStringLiteral("pinCodeController"), this);
    m_page->load(QUrl(QStringLiteral("qrc:/qml/pincode.qml")));
    for (auto signal :
         {&Wnd_PinCode::authFailed, &Wnd_PinCode::passwordUnanswered, &Wnd_PinCode::signInNeeded}) {
        connect(this, signal, this, [this] {
            if (isVisible())
                setFocus(Qt::OtherFocusReason);
        });
    }
    setResizeMode(QQuickWidget::SizeRootObjectToView);
}

QString Wnd_PinCode::sessionShort() const
{
    const QString session = SignInForm::sessionStart(*m_settings);
    return session.isEmpty() ? tr("Неизвестная сессия") : session;
}

void Wnd_PinCode::login(QString password)
{
    // A session whose password is stretched is checked and unlocked with the
    // stretch, made on the worker: the page waits, the window does not.
    const QString stretchLogin = m_parameters->getStretchLogin();
    if (!stretchLogin.isEmpty()) {
        if (hasFocus())
            clearFocus();
        PasswordStretch::inBackground({{password, m_settings->getCurrentServer(), stretchLogin}},
                                      PasswordStretch::costOf(m_settings->policy()), this,
                                      [this](const QStringList &stretched) {
                                          if (stretched.value(0).isEmpty())
                                              Q_EMIT authFailed();
                                          else
                                              checkForm(stretched.value(0));
                                      });
        return;
    }
    checkForm(password);
}

void Wnd_PinCode::checkForm(const QString &password)
{
    // A session signed in here holds the Hash1 its private key opened with;
    // a session the server kept while this program was closed has none yet,
    // and its private key opens only with the right password.
    if (m_parameters->isLoggedIn() && !ZK_Crypt::isHash1Of(password, m_parameters->getPasswordHash1())) {
        qCInfo(lcPinCode) << "the lock page's password is not the session's; nothing sent";
        // After the page has taken its own step for this attempt.
        QMetaObject::invokeMethod(this, &Wnd_PinCode::authFailed, Qt::QueuedConnection);
        return;
    }
    // The answer that lets the user in takes this page away at once: while
    // it is awaited nothing here keeps the keyboard, or a screen reader would
    // be told of focus on the fresh field and find it gone when it asks. A
    // refusal gives the keyboard back.
    if (hasFocus())
        clearFocus();
    Q_EMIT checkPassword(password);
}

#include "moc_Wnd_PinCode.cpp"
