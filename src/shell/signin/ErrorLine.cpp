#include "ErrorLine.h"

ErrorLine::ErrorLine(const QString &objectName, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFixedWidth(kWidth);
}

int ErrorLine::heightForWidth(int) const
{
    return QLabel::heightForWidth(kWidth);
}

QSize ErrorLine::sizeHint() const
{
    return QSize(kWidth, heightForWidth(kWidth));
}

QSize ErrorLine::minimumSizeHint() const
{
    return sizeHint();
}

#include "moc_ErrorLine.cpp"
