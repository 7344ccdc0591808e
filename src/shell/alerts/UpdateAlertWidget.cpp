#include "UpdateAlertWidget.h"

#include "Parameters.h"
#include "ShownVersion.h"
#include "TextScale.h"
#include "Updater.h"
#include "UserPrompt.h"
#include "WrappingLabel.h"
#include "alerts_logging.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kUpdateRowMargin = 20;
// The least room above and below the texts when they are larger.
constexpr int kUpdateRowLeastMargin = 6;

} // namespace

UpdateAlertWidget::UpdateAlertWidget(QWidget *parent, Qt::WindowFlags flags)
    : AlertWidget(parent, flags)
{
    auto *row = new QHBoxLayout(this);
    // The room above and below the texts gives way as the desktop's text
    // grows: the banner keeps about its drawn height, and the pages under it
    // keep theirs on a small screen.
    QuorvelCommon::TextScale::follow(this, [row] {
        const qreal growth = QuorvelCommon::TextScale::factor() - 1;
        const int vertical
            = qBound(kUpdateRowLeastMargin, qRound(kUpdateRowMargin * (1 - growth)), kUpdateRowMargin);
        row->setContentsMargins(kUpdateRowMargin, vertical, kUpdateRowMargin, vertical);
    });
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    // In a narrow window with large text the lines wrap.
    m_textLabel = new WrappingLabel(QString(), this);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_helpLabel = new WrappingLabel(QString(), this);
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
    m_button->installEventFilter(this);

    applyStyle(QStringLiteral("UpdateAlertWidget.qss"));
}

bool UpdateAlertWidget::eventFilter(QObject *watched, QEvent *event)
{
    // One key on the button would close the program and install: reached by
    // the keyboard (a Tab too many, a Space meant elsewhere), it asks first,
    // on its safe answer. A click goes straight on.
    if (watched != m_button || event->type() != QEvent::KeyPress || !m_button->isEnabled())
        return AlertWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool press
        = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!press || !m_installs)
        return AlertWidget::eventFilter(watched, event);
    if (key->isAutoRepeat())
        return true;
    // The box belongs to the window, not to the banner, whose white texts
    // and buttons it would take on.
    UserPrompt::question(
        window(), QMessageBox::Question, tr("Обновление"),
        tr("Quorvel закроется, установит обновление и запустится снова. Обновить сейчас?"),
        {{tr("Обновить"), QMessageBox::AcceptRole}, {tr("Не сейчас"), QMessageBox::RejectRole}}, this,
        [this](int index) {
            if (index == 0)
                m_button->click();
        });
    return true;
}

void UpdateAlertWidget::showInstallTexts()
{
    // The release comes from the signed statement: a number, named as the
    // release Settings shows beside the version. The running one is said
    // beside it: under the sign-in page's "v3.8.7", "release 2" alone read
    // as an older program.
    const QString version = m_updater ? m_updater->readyVersion() : QString();
    m_textLabel->setText(version.isEmpty()
                             ? tr("Доступно обновление")
                             : tr("Доступно обновление до выпуска %1 (сейчас %2)")
                                   .arg(version, ShownVersion::text(QCoreApplication::applicationDirPath())));
    m_helpLabel->setText(
        tr("Нажмите «ОБНОВИТЬ»: Quorvel закроется, установит обновление и запустится снова"));
    m_button->setText(tr("ОБНОВИТЬ"));
    m_installs = true;
}

void UpdateAlertWidget::showAnnouncementTexts()
{
    m_textLabel->setText(tr("Доступна новая версия Quorvel"));
    m_helpLabel->setText(tr("Эта сборка не обновляется сама: установите новую версию вручную"));
    m_button->setText(tr("ПОНЯТНО"));
    m_installs = false;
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
