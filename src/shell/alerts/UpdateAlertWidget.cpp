#include "UpdateAlertWidget.h"

#include "Parameters.h"
#include "Updater.h"
#include "ZK_Crypt.h"
#include "alerts_logging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kUpdateRowMargin = 20;

} // namespace

UpdateAlertWidget::UpdateAlertWidget(QWidget *parent, Qt::WindowFlags flags)
    : AlertWidget(parent, flags)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kUpdateRowMargin, kUpdateRowMargin, kUpdateRowMargin, kUpdateRowMargin);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    auto *textLabel = new QLabel(tr("Доступно обновление"), this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    auto *helpLabel = new QLabel(tr("При перезапуске Quorvel обновится автоматически"), this);
    helpLabel->setObjectName(QStringLiteral("helpTextLabel"));
    text->addWidget(textLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    text->addWidget(helpLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addLayout(text);
    row->addStretch();
    auto *button = new QPushButton(tr("ОБНОВИТЬ"), this);
    button->setObjectName(QStringLiteral("updateButton"));
    row->addWidget(button, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(button, &QPushButton::clicked, this, [this] {
        installUpdate();
        Q_EMIT updateAccepted();
    });

    applyStyle(QStringLiteral("UpdateAlertWidget.qss"));
}

void UpdateAlertWidget::startUpdater()
{
    if (!m_updater) {
        const QuorvelSettings::Parameters *parameters = QuorvelSettings::Parameters::getInstance();
        m_updater = new Updater(parameters->getFilesUrl(), parameters->getUpdateTarget(), &ZK_Crypt::md5,
                                &ZK_Crypt::hashToText, this);
        connect(m_updater, &Updater::readyToUpdate, this, &UpdateAlertWidget::readyToUpdate);
    }
    m_updater->start(true);
}

void UpdateAlertWidget::installUpdate()
{
    if (!m_updater) {
        qCCritical(lcAlerts) << "void UpdateAlertWidget::installUpdate()" << false;
        return;
    }
    m_updater->installUpdate();
}

#include "moc_UpdateAlertWidget.cpp"
