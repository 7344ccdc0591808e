#include "AlertWidget.h"

#include "Functions.h"
#include "SharedDefaults.h"

AlertWidget::AlertWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

void AlertWidget::applyStyle(const QString &fileName)
{
    const QByteArray style = QuorvelCommon::Functions::getFileContent(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Alerts/") + fileName));
    setStyleSheet(QString::fromUtf8(style));
}

#include "moc_AlertWidget.cpp"
