#pragma once

#include <QColor>
#include <QMetaObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QPalette;

// The client's colours: one table of named roles (the page, its text, the
// accent, a field's line, …) with a value for each of the three schemes, so
// that every page, style sheet, QML page and painted row takes its colours
// from the same place and all change together. A style sheet names a role as
// "@role" (TextScale::styleSheet() puts the colour in); a QML page reads
// "Palette.role"; painting code asks colour(). GUI thread only.
namespace QuorvelCommon::Palette {

enum class Scheme {
    Light,
    Dark,
    HighContrast,
};

Scheme scheme();
// Sets the scheme: Qt's own palette, every style sheet made through the
// text scale and every window take it at once, then PaletteNotifier tells
// the rest.
void setScheme(Scheme scheme);

// The role's colour in the current scheme; an unknown role is logged and
// gives magenta, so that it shows.
QColor colour(const QString &role);
// The role's colour in the scheme given.
QColor colour(const QString &role, Scheme scheme);
// Every role's name.
QStringList roles();

// The sheet with each "@role" replaced by its colour as "#rrggbb" (or
// "rgba(…)" where the colour has alpha); an unknown name stays as it is.
// "@tint(role):/picture" names the picture drawn in the role's colour,
// "@tint(role,second):/picture" the same with its white parts in the second.
QString resolve(const QString &sheet);
// Draws the pictures the sheets' "@tint" name, in the current scheme, on a
// worker, so that the first resolve() of one of them finds them drawn (or
// waits for the one being drawn). Once per process.
void makeTintsAhead(const QStringList &sheets);

// Qt's palette for widgets that paint with it (trees, menus, message boxes).
QPalette qtPalette(Scheme scheme);

// Calls apply now and after every change of scheme, while context lives.
QMetaObject::Connection follow(QObject *context, std::function<void()> apply);

QString schemeName(Scheme scheme);

} // namespace QuorvelCommon::Palette

Q_DECLARE_METATYPE(QuorvelCommon::Palette::Scheme)
