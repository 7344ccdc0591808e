#include "ErrorLine.h"

#include "Announcer.h"

ErrorLine::ErrorLine(const QString &objectName, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFixedWidth(kWidth);
}

void ErrorLine::describe(const QList<QWidget *> &fields)
{
    m_fields.clear();
    for (QWidget *field : fields)
        m_fields.append(field);
}

void ErrorLine::setText(const QString &text)
{
    const bool changed = text != QLabel::text();
    QLabel::setText(text);
    for (const QPointer<QWidget> &field : qAsConst(m_fields)) {
        if (field)
            field->setAccessibleDescription(text.trimmed());
    }
    if (changed)
        Announcer::announce(this, text);
}

void ErrorLine::clear()
{
    setText(QString());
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
