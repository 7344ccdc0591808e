#include "Wnd_PinCode.h"

#include "Settings.h"
#include "SignInForm.h"
#include "signin_logging.h"

#include <QQmlContext>

Wnd_PinCode::Wnd_PinCode(QWidget *parent, QuorvelSettings::Settings *settings)
    : QQuickWidget(parent)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
{
    rootContext()->setContextProperty(QStringLiteral("pinCodeController"), this);
    setSource(QUrl(QStringLiteral("qrc:/qml/pincode.qml")));
    setResizeMode(QQuickWidget::SizeRootObjectToView);
}

QString Wnd_PinCode::sessionShort() const
{
    const QString session = SignInForm::sessionStart(*m_settings);
    return session.isEmpty() ? tr("Неизвестная сессия") : session;
}

void Wnd_PinCode::login(QString password)
{
    Q_EMIT checkPassword(password);
}

#include "moc_Wnd_PinCode.cpp"
