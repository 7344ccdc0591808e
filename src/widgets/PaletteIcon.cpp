/*
 * Recolours pictures and keeps button icons in step with the palette. follow() and followChoice()
 * give Palette a function that builds the icon again through tinted(), each time from the
 * uncoloured source, so one tint is never laid over another.
 */
#include "PaletteIcon.h"

#include "Palette.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <tuple>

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
            // SourceIn paints the colour with the alpha already in the image, so a
            // half-transparent edge pixel stays half transparent. The block ends the painter
            // before the image is converted.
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
    // The icon and role are captured by value, while the button's icon size is read at each run.
    QuorvelCommon::Palette::follow(
        button, [button, icon, role] { button->setIcon(tinted(icon, role, button->iconSize())); });
}

void followChoice(QAbstractButton *button, const QString &offPicture, const QString &onPicture,
                  const QString &offRole, const QString &onRole)
{
    QuorvelCommon::Palette::follow(button, [=] {
        QIcon icon;
        for (const auto &[picture, role, state] :
             {std::tuple {offPicture, offRole, QIcon::Off}, std::tuple {onPicture, onRole, QIcon::On}}) {
            // At the picture's own size, whatever size a style sheet gives the button later.
            const QSize own = QImage(picture).size();
            // A picture that cannot be read has no valid size, so the button's icon size stands
            // in.
            const QIcon drawn = tinted(QIcon(picture), role, own.isValid() ? own : button->iconSize());
            // Both tinted icons are merged into one, filed under Off and On, so the button
            // switches pictures by its checked state.
            for (const QSize &available : drawn.availableSizes())
                icon.addPixmap(drawn.pixmap(available), QIcon::Normal, state);
        }
        button->setIcon(icon);
    });
}

} // namespace PaletteIcon
