/*
 * Builds a settings page that holds nothing but a centred heading, kept at the top by a stretch;
 * init() has an empty body, so calling it changes nothing.
 */
#include "CallsSettingsWidget.h"

#include <QLabel>
#include <QVBoxLayout>

CallsSettingsWidget::CallsSettingsWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CallsSettingsWidget"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(tr("Звонки"), this);
    header->setObjectName(QStringLiteral("header"));
    header->setMinimumHeight(55);
    header->setAlignment(Qt::AlignCenter);
    layout->addWidget(header);
    layout->addStretch();
}

void CallsSettingsWidget::init()
{
}
