/*
 * Shows an error at a fixed width and mirrors it into the accessible descriptions of the fields it
 * concerns. setText does all of this, and clear is setText with an empty string.
 */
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
    // Read before the label changes: when the line is cleared, only a field whose description
    // still equals this old error is emptied. Fields destroyed meanwhile are null here and
    // skipped.
    const QString shown = QLabel::text().trimmed();
    QLabel::setText(text);
    // An error is the fields' description; clearing it leaves a description
    // the field got from elsewhere (a password's estimate).
    for (const QPointer<QWidget> &field : qAsConst(m_fields)) {
        if (field && (!text.isEmpty() || field->accessibleDescription() == shown))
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
