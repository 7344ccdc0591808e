#pragma once

#include <QList>
#include <QString>

class QBoxLayout;
class QLabel;
class QLayout;
class QWidget;
class QZKLabel;

// Building blocks shared by the system rows.
namespace SystemRowParts {

// A plain-text, non-interactive label sized to its text (horizontal Maximum).
QLabel *compactLabel(const QString &text);
// A widget holding a plain-text label across a horizontal layout, its text
// centred and wrapped where the row is narrower than the text.
QWidget *textRow(const QString &text);
// A clickable text button with the object name the style sheets address.
QZKLabel *button(const QString &text, const QString &objectName);
// The buttons side by side, each centred in its share of the row, where the
// row has room for all of them; one above the other, centred, where it has
// not (large text, a narrow history).
QLayout *besideOrAbove(const QList<QWidget *> &buttons);
// Deletes every item (widgets, spacers and nested layouts) of `buttons`,
// takes it out of `row` and deletes it.
void dropButtonLayout(QBoxLayout *row, QLayout *buttons);

} // namespace SystemRowParts
