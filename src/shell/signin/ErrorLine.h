#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>

// The red error line of a sign-in page: plain text, centred, wrapped at a
// fixed width, and as tall as its wrapped text so that nothing is cut off.
//
// An error set on it is also spoken to a screen reader as it appears, and is
// the description of the fields it is about (what a screen reader says after
// a field's name while the error stands); clearing it clears them. Set and
// clear it through the line's own setText/clear.
class ErrorLine : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kWidth = 400;

    explicit ErrorLine(const QString &objectName, QWidget *parent = nullptr);

    // The fields the line's errors are about.
    void describe(const QList<QWidget *> &fields);

    // Always the height at the line's own width, whatever the layout offers.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void setText(const QString &text);
    void clear();

private:
    QList<QPointer<QWidget>> m_fields;
};
