#include "PaletteIcon.h"

#include "Palette.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace PaletteIcon {

QIcon tinted(const QIcon &icon, const QString &role, const QSize &size)
{
    const QColor colour = QuorvelCommon::Palette::colour(role);
    QIcon result;
    for (const QSize &wanted : {size, size * 2}) {
        QImage image = icon.pixmap(wanted).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            continue;
        {
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), colour);
        }
        result.addPixmap(QPixmap::fromImage(image));
    }
    return result;
}

void follow(QAbstractButton *button, const QIcon &icon, const QString &role)
{
    QuorvelCommon::Palette::follow(
        button, [button, icon, role] { button->setIcon(tinted(icon, role, button->iconSize())); });
}

} // namespace PaletteIcon
