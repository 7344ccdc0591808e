#pragma once

// Finds what would read a text from outside as markup: labels and tooltips
// of widgets, and the text items of QML pages, whose text holds a marker
// (a hostile value a test planted) while their format is not plain text.

#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#ifdef QT_QUICK_LIB
#include <QQuickItem>
#endif

namespace TestSupport::MarkupProbe {

inline QString describe(const QObject *object)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName());
}

// The widgets under root (root included) that show a text holding marker as markup.
inline QStringList widgetsReadingMarkup(const QWidget *root, const QString &marker)
{
    QStringList found;
    QList<const QWidget *> widgets {root};
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : widgets) {
        if (const auto *label = qobject_cast<const QLabel *>(widget);
            label && label->text().contains(marker)) {
            const bool rich = label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich)
                found << describe(label) + QStringLiteral(" text");
        }
        if (widget->toolTip().contains(marker) && Qt::mightBeRichText(widget->toolTip()))
            found << describe(widget) + QStringLiteral(" tooltip");
    }
    return found;
}

#ifdef QT_QUICK_LIB
// The QML items under root (Text, TextEdit and their kin) whose text holds
// marker while their textFormat is not plain text.
inline QStringList itemsReadingMarkup(const QQuickItem *root, const QString &marker)
{
    QStringList found;
    if (!root)
        return found;
    const QVariant text = root->property("text");
    const QVariant format = root->property("textFormat");
    // PlainText is 0 in the enums of Text and TextEdit alike.
    // An enum property holds its value as an int.
    const int formatValue = !format.isValid() ? 0
        : format.canConvert<int>()            ? format.toInt()
                                              : *static_cast<const int *>(format.constData());
    if (format.isValid() && text.toString().contains(marker) && formatValue != 0)
        found << describe(root) + QStringLiteral(" format %1").arg(formatValue);
    for (const QQuickItem *child : root->childItems())
        found << itemsReadingMarkup(child, marker);
    return found;
}
#endif

} // namespace TestSupport::MarkupProbe
