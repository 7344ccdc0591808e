#include "QZKRoundPicture.h"

#include "SharedDefaults.h"

#include <QPainter>

QZKRoundPicture::QZKRoundPicture(QWidget *parent)
    : QZKLabel(parent)
{
    setDataUrl(QString());
}

void QZKRoundPicture::setDataUrl(const QString &dataUrl)
{
    const int comma = dataUrl.indexOf(QLatin1Char(','));
    const QString payload = comma >= 0 ? dataUrl.mid(comma + 1) : QString();
    m_picture = QPixmap();
    if (!payload.isEmpty())
        m_picture.loadFromData(QByteArray::fromBase64(payload.toLatin1()), "PNG");
    if (m_picture.isNull())
        m_picture.load(SharedDefaults::picturePath(QStringLiteral("contact-list/personal.png")));
    update();
}

void QZKRoundPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    painter.drawEllipse(rect());
}

#include "moc_QZKRoundPicture.cpp"
