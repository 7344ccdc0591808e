#include "AlertWidget.h"

#include "Functions.h"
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
    QStringList parts;
    for (QLabel *label : findChildren<QLabel *>()) {
        QString text = label->text();
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        if (!label->isHidden() && !text.trimmed().isEmpty())
            parts << text.trimmed();
    }
    return parts.join(QStringLiteral(". "));
}

void AlertWidget::applyStyle(const QString &fileName)
{
    const QByteArray style = QuorvelCommon::Functions::getFileContent(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Alerts/") + fileName));
    setStyleSheet(QString::fromUtf8(style));
}

#include "moc_AlertWidget.cpp"
