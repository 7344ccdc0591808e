#include "AlertWidget.h"

#include "Functions.h"
#include "KitStyle.h"
#include "SharedDefaults.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextDocumentFragment>

AlertWidget::AlertWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

QString AlertWidget::spokenText() const
{
    QString spoken;
    for (QLabel *label : findChildren<QLabel *>()) {
        QString text = label->text();
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        text = text.trimmed();
        if (label->isHidden() || text.isEmpty())
            continue;
        // One full stop between the lines, whether or not a line ends with
        // its own (or leads into the next, as "Reconnect after:" does).
        if (!spoken.isEmpty()) {
            const QChar end = spoken.at(spoken.size() - 1);
            spoken += QStringLiteral(".!?:").contains(end) ? QStringLiteral(" ") : QStringLiteral(". ");
        }
        spoken += text;
    }
    return spoken;
}

void AlertWidget::applyStyle(const QString &fileName)
{
    setStyleSheet(
        KitStyle::readStyleSheet(SharedDefaults::styleSheetPath(QStringLiteral("Forms/Alerts/") + fileName)));
}

#include "moc_AlertWidget.cpp"
