#pragma once

#include <QString>
#include <QStyle>

class QAbstractButton;
class QFontMetrics;
class QStyleOptionButton;

namespace WrappedCaption {

// The text broken at word breaks into lines no wider than room where the
// words allow it (a word longer than room keeps a line of its own).
QString lines(const QString &text, const QFontMetrics &metrics, int room);

// A check box's or radio button's option (type CT_CheckBox or CT_RadioButton)
// with its caption on the lines that fit a button of the width given.
QStyleOptionButton buttonOption(const QAbstractButton *button, QStyleOptionButton option,
                                QStyle::ContentsType type, int width);

// The size the style gives such a button with the option's lines, one line as
// high as in a plain button of the kind.
QSize buttonSize(const QAbstractButton *button, const QStyleOptionButton &option, QStyle::ContentsType type);

} // namespace WrappedCaption
