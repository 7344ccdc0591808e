#include "MutedPlaceholders.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>

const QColor MutedPlaceholders::kColour(0x9a, 0xa3, 0xb2);

MutedPlaceholders::MutedPlaceholders(QObject *parent)
    : QObject(parent)
{
}

bool MutedPlaceholders::eventFilter(QObject *watched, QEvent *event)
{
    // A style sheet sets the palette again whenever it polishes the field:
    // correct the placeholder each time (the correction itself changes the
    // palette once more, and then finds nothing to do).
    if (event->type() != QEvent::Polish && event->type() != QEvent::PaletteChange)
        return false;
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit || edit->palette().color(QPalette::PlaceholderText) == kColour)
        return false;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, kColour);
    edit->setPalette(palette);
    return false;
}
