#pragma once

#include <QIcon>
#include <QString>

class QAbstractButton;

// A one-colour picture (a cross, an arrow, a glyph drawn in black or grey)
// drawn in a colour of the palette, so that it shows in the dark and
// high-contrast schemes as well as in the light one: what is opaque in the
// picture keeps its shape and alpha and takes the role's colour.
namespace PaletteIcon {

// The icon's pictures at size (and twice it, for a screen at 200 %) in the
// colour of role ("text", "onAccent", …) in the scheme of now.
QIcon tinted(const QIcon &icon, const QString &role, const QSize &size);

// Gives the button the icon in the role's colour now and again whenever
// the scheme changes.
void follow(QAbstractButton *button, const QIcon &icon, const QString &role = QStringLiteral("text"));

// A checkable entry's picture (a menu's entry, a choice of list): the
// picture in offRole while the entry is not chosen and onRole (on the
// chosen entry's accent) while it is, now and whenever the scheme changes.
void followChoice(QAbstractButton *button, const QString &offPicture, const QString &onPicture,
                  const QString &offRole = QStringLiteral("textMuted"),
                  const QString &onRole = QStringLiteral("onAccent"));

} // namespace PaletteIcon
