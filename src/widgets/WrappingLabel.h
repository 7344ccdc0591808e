#pragma once

#include <QLabel>

// A caption that takes one line where there is room and wraps at word
// breaks where there is not: as wide as its text asks for, as narrow as its
// longest word. (A word-wrapped QLabel asks for a width of its own choosing
// and wraps a short caption even where one line would fit.)
class WrappingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
};
