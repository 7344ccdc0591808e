#include "UpdateAlertWidget.h"

#include "Parameters.h"
#include "Updater.h"
#include "alerts_logging.h"

#include <QCoreApplication>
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
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_helpLabel = new QLabel(this);
    m_helpLabel->setObjectName(QStringLiteral("helpTextLabel"));
    text->addWidget(m_textLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    text->addWidget(m_helpLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addLayout(text);
    row->addStretch();
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("updateButton"));
    row->addWidget(m_button, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // A client that only announces has nothing to install.
        if (!m_updater || m_updater->installsUpdates())
            installUpdate();
        Q_EMIT updateAccepted();
    });
    showInstallTexts();

    applyStyle(QStringLiteral("UpdateAlertWidget.qss"));
}

void UpdateAlertWidget::showInstallTexts()
{
    // The version comes from the signed statement: a number, shown as such.
    const QString version = m_updater ? m_updater->readyVersion() : QString();
    m_textLabel->setText(version.isEmpty() ? tr("Доступно обновление")
                                           : tr("Доступно обновление до версии %1").arg(version));
    m_helpLabel->setText(
        tr("Нажмите «ОБНОВИТЬ»: Quorvel закроется, установит обновление и запустится снова"));
    m_button->setText(tr("ОБНОВИТЬ"));
}

void UpdateAlertWidget::showAnnouncementTexts()
{
    m_textLabel->setText(tr("Доступна новая версия Quorvel"));
    m_helpLabel->setText(tr("Эта сборка не обновляется сама: установите новую версию вручную"));
    m_button->setText(tr("ПОНЯТНО"));
}

void UpdateAlertWidget::startUpdater()
{
    if (!m_updater) {
        const QuorvelSettings::Parameters *parameters = QuorvelSettings::Parameters::getInstance();
        m_updater = new Updater(parameters->getFilesUrl(), parameters->getUpdateTarget(), this);
        connect(m_updater, &Updater::readyToUpdate, this, [this] {
            showInstallTexts();
            Q_EMIT readyToUpdate();
        });
        connect(m_updater, &Updater::newVersionAvailable, this, [this] {
            showAnnouncementTexts();
            Q_EMIT readyToUpdate();
        });
        // The files are replaced once the program has ended.
        connect(m_updater, &Updater::quitRequested, this, [] { QCoreApplication::quit(); });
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
