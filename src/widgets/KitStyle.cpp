#include "KitStyle.h"

#include "Functions.h"
#include "TextScale.h"
#include "widgets_logging.h"

#include <QStyle>
#include <QWidget>

namespace KitStyle {

QString readStyleSheet(const QString &path)
{
    QByteArray bytes = QuorvelCommon::Functions::getFileContent(path);
    if (bytes.isNull())
        qCWarning(lcWidgets) << Q_FUNC_INFO << "cannot read the style sheet" << path;
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QuorvelCommon::TextScale::styleSheet(QString::fromUtf8(bytes));
}

void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace KitStyle
