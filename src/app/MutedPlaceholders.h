#pragma once

#include <QColor>
#include <QObject>

// Draws the placeholder text of every line edit in a muted colour. Style
// sheets that set a field's text colour make Qt use it for the placeholder as
// well, so an empty field would look filled; the colour is set on each line
// edit once its style sheet has been applied, and again whenever its palette
// is set anew.
class MutedPlaceholders : public QObject
{
public:
    static const QColor kColour;

    explicit MutedPlaceholders(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
