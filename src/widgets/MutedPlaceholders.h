#pragma once

#include <QColor>
#include <QObject>

class QLineEdit;
class QPaintEvent;

// Draws the placeholder text of every line edit in a muted colour. A style
// sheet that sets a field's text colour makes Qt draw the placeholder in that
// colour too, whatever the palette says, so an empty field would look filled.
// The filter lets the field paint itself without its placeholder and then
// draws the placeholder where the field would have put it.
class MutedPlaceholders : public QObject
{
    Q_OBJECT

public:
    // The placeholders' colour in the scheme of now.
    static QColor colour();

    explicit MutedPlaceholders(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void paintPlaceholder(QLineEdit *edit, const QString &text);
};
