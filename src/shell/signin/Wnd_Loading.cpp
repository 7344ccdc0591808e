/*
 * Shows that the program is waiting for the server: a picture in the middle, a disconnect button
 * if one was asked for, and the version with the session at the foot. The constructor makes the
 * children and sets their texts. There is no layout, so each resize runs placeChildren(), which
 * works out the positions from the constants above it. The background and the two corner pictures
 * are painted directly by the page. Whether the button exists decides the focus, the texts and the
 * arithmetic of the column.
 */
#include "Wnd_Loading.h"

#include "BundledPicture.h"
#include "LoadingPicture.h"
#include "Palette.h"
#include "RippleButton.h"
#include "Settings.h"
#include "SignInForm.h"
#include "VersionText.h"

#include <QEvent>
#include <QPainter>

namespace {

// The sign-in pages' measures (qml/Component/QuorvelStyle.qml,
// qml/SignIn/SignInPage.qml, qml/ItemDialog/ActionButton.qml).
constexpr int kVersionMargin = 20;
// The column of the page ends this far above the version.
constexpr int kColumnMargin = 40;
constexpr int kSpacing = 20;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 40;
constexpr int kButtonRadius = 12;
constexpr int kButtonTextPixels = 17;

} // namespace

Wnd_Loading::Wnd_Loading(bool needShowDisconnectButton, QWidget *parent, QuorvelSettings::Settings *settings)
    : QWidget(parent)
    , m_needShowDisconnectButton(needShowDisconnectButton)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
    , m_topLeft(QPixmap::fromImage(
          BundledPicture::read(QStringLiteral(":/style/newStyle/pics/wnd/topleft.png"), "png")))
    , m_bottomRight(QPixmap::fromImage(
          BundledPicture::read(QStringLiteral(":/style/newStyle/pics/wnd/bottomright.png"), "png")))
    , m_picture(new LoadingPicture(this))
    , m_version(new VersionText(this))
{
    // Tells Qt not to clear the background before painting. In return paintEvent() must cover
    // every pixel, which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_version->setSession(sessionShort());
    if (needShowDisconnectButton) {
        // Made without a text; retranslate() sets it at the end of the constructor and again when
        // the language changes.
        m_disconnect = new RippleButton(QString(), this);
        m_disconnect->setObjectName(QStringLiteral("disconnectButton"));
        m_disconnect->setColours(QStringLiteral("paper"), QStringLiteral("accentText"),
                                 QStringLiteral("accentText"));
        m_disconnect->setRadius(kButtonRadius);
        m_disconnect->setTextPixelSize(kButtonTextPixels);
        // placeChildren() reckons with these same constants and never asks the button for its
        // size, so the size has to stay fixed.
        m_disconnect->setFixedSize(kButtonWidth, kButtonHeight);
        connect(m_disconnect, &QAbstractButton::clicked, this, &Wnd_Loading::requestDisconnect);
        // The page's one control: the focus is on it while it is there.
        setFocusProxy(m_disconnect);
    } else {
        // Without the button there is nothing to operate here, so the page does not accept the
        // focus.
        setFocusPolicy(Qt::NoFocus);
    }
    retranslate();
}

QString Wnd_Loading::sessionShort() const
{
    const QString session = SignInForm::sessionStart(*m_settings);
    return session.isEmpty() ? tr("Неизвестная сессия") : session;
}

void Wnd_Loading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill comes first, as it would cover the corner pictures.
    painter.fillRect(rect(), QuorvelCommon::Palette::colour(QStringLiteral("paper")));
    painter.drawPixmap(0, 0, m_topLeft);
    // Measured back from the far corner: on a page of 800 by 600 a picture of 200 by 150 is drawn
    // at 600, 450.
    painter.drawPixmap(width() - m_bottomRight.width(), height() - m_bottomRight.height(), m_bottomRight);
}

void Wnd_Loading::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt delivers a resize event before a widget is first shown, so the children are in place by
    // then without a call from the constructor.
    placeChildren();
}

void Wnd_Loading::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void Wnd_Loading::placeChildren()
{
    // Also moves a session tooltip that is on screen, as place() builds it again.
    m_version->place(kVersionMargin);
    // A column in the space above the version: the picture and the button,
    // kSpacing apart, centred between two equal stretches that are kSpacing
    // away from them too (positions to the nearest pixel, as QML's layouts).
    const int body = height() - m_version->textHeight() - kColumnMargin;
    const int content = LoadingPicture::kSize + (m_disconnect ? kButtonHeight : 0);
    // With the button there are gaps above the picture, between the two and below the button;
    // without it, only above and below the picture.
    const int gaps = m_disconnect ? 3 : 2;
    // If the picture were 200 high, a page of 700 with a version text of 17 would have a body of
    // 643. With the button, stretch is (643 - 240 - 60) / 2 = 171.5, the picture's top is 191.5,
    // rounded to 192, and the button's top is 411.5, rounded to 412. Dividing by 2.0 keeps the
    // half pixel until that rounding.
    const qreal stretch = (body - content - gaps * kSpacing) / 2.0;
    const qreal pictureTop = stretch + kSpacing;
    m_picture->move(qRound((width() - LoadingPicture::kSize) / 2.0), qRound(pictureTop));
    if (m_disconnect)
        m_disconnect->move(qRound((width() - kButtonWidth) / 2.0),
                           qRound(pictureTop + LoadingPicture::kSize + kSpacing));
}

void Wnd_Loading::retranslate()
{
    // Run by the constructor and on each language change. Nothing has to be placed again
    // afterwards, as the button's size does not depend on its text.
    setAccessibleName(tr("Подключение к серверу"));
    m_picture->setAccessibleName(tr("Ожидание ответа сервера"));
    if (m_disconnect)
        m_disconnect->setText(tr("Отключиться"));
}

#include "moc_Wnd_Loading.cpp"
