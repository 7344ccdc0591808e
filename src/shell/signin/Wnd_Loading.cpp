#include "Wnd_Loading.h"

#include "Settings.h"
#include "SignInForm.h"

#include <QQmlContext>

Wnd_Loading::Wnd_Loading(bool needShowDisconnectButton, QWidget *parent, QuorvelSettings::Settings *settings)
    : QQuickWidget(parent)
    , m_needShowDisconnectButton(needShowDisconnectButton)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
{
    rootContext()->setContextProperty(QStringLiteral("loadingController"), this);
    setSource(QUrl(QStringLiteral("qrc:/qml/wnd_loading.qml")));
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    // Without its disconnect button the page has nothing to take focus.
    if (!needShowDisconnectButton)
        setFocusPolicy(Qt::NoFocus);
}

QString Wnd_Loading::sessionShort() const
{
    const QString session = SignInForm::sessionStart(*m_settings);
    return session.isEmpty() ? tr("Неизвестная сессия") : session;
}

#include "moc_Wnd_Loading.cpp"
