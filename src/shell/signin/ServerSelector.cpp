#include "ServerSelector.h"

#include "ErrorLine.h"
#include "LockedMark.h"
#include "PolicyNotice.h"
#include "Settings.h"
#include "SignInForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The stored last connected server carries the scheme in front of the entry.
constexpr int kSchemeLength = 6;

} // namespace

ServerSelector::ServerSelector(QWidget *parent, QuorvelSettings::Settings *settings)
    : SignInPage(parent)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
{
    // The sheet comes first: a line shown while the form is built (the
    // policy notice) is styled when it is shown, and inside the main window
    // Qt does not style it again when the page's sheet comes later.
    setProperty("linux", false);
    SignInForm::applyStyleSheet(this, QStringLiteral("Forms/Wnd/ServerSelector.qss"));
    buildForm();

    const QStringList servers = m_settings->servers();
    m_serverSelector->addItems(servers);

    // The last connected server, else the one the organisation preselects.
    const QString last = m_settings->lastConnectedServer();
    int index = last.isEmpty()
        ? -1
        : m_serverSelector->findText(last.mid(kSchemeLength), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !m_settings->presetServer().isEmpty())
        index = m_serverSelector->findText(m_settings->presetServer(),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_serverSelector->setCurrentIndex(index);
    markChosenServer();
    applyPolicy();

    connect(m_serverSelector, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ServerSelector::onSelectedServerChanged);
    connect(m_editServersButton, &QPushButton::clicked, this, &ServerSelector::onEditServersButtonClicked);
    connect(m_connectButton, &QPushButton::clicked, this, &ServerSelector::onConnectButtonClicked);

    m_connectButton->setEnabled(!servers.isEmpty());
}

void ServerSelector::buildForm()
{
    setObjectName(QStringLiteral("ServerSelector"));

    m_serverSelector = new QComboBox(this);
    m_serverSelector->setObjectName(QStringLiteral("serverSelector"));
    m_serverSelector->setEditable(false);
    m_serverSelector->setFrame(true);

    m_editServersButton = SignInForm::makeButton(QStringLiteral("editServersButton"), this);
    m_editServersButton->setIconSize(QSize(24, 24));
    m_editServersButton->setFixedSize(QSize(32, 32));

    m_connectButton = SignInForm::makeButton(QStringLiteral("connectButton"), this);
    m_connectButton->setDefault(false);
    m_errorLabel = new ErrorLine(QStringLiteral("errorLabel"), this);
    m_errorLabel->describe({m_serverSelector});
    m_lockedMark = new LockedMark(this);
    m_policyNotice = new PolicyNotice(m_settings->policy(), this);
    m_version = SignInForm::makeVersion(this);

    QVBoxLayout *column = startColumn(QStringLiteral("title"), 20);
    // The page's title labels the server list for a screen reader.
    titleLabel()->setBuddy(m_serverSelector);
    QHBoxLayout *serverRow = SignInForm::centredRow({m_serverSelector, m_editServersButton});
    serverRow->setSpacing(6);
    column->addLayout(serverRow);
    // Across the column, its text centred: a wrapping label placed by
    // alignment gets the width of a guess and one line's height, which cut
    // the caption after its second word.
    m_lockedMark->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_lockedMark);
    SignInForm::addCentred(column, m_errorLabel);
    SignInForm::addCentred(column, m_policyNotice);
    SignInForm::addCentred(column, m_connectButton);
    endColumn(column, m_version);

    retranslateUi();
}

void ServerSelector::retranslateUi()
{
    setWindowTitle(QStringLiteral("Form"));
    titleLabel()->setText(tr("Выбор сервера"));
    // Plain text: a screen reader reads the tool tip out as the button's
    // description, mark-up and all.
    m_editServersButton->setToolTip(tr("Редактирование списка серверов"));
    m_connectButton->setText(tr("Подключиться"));
    m_lockedMark->setText(LockedMark::caption());
    m_policyNotice->retranslate();
    SignInForm::nameControls(this);
}

// A locked list cannot be edited; a locked server is the only one offered.
void ServerSelector::applyPolicy()
{
    const bool listLocked = m_settings->isLocked(QuorvelSettings::Settings::m_servers);
    m_editServersButton->setVisible(!listLocked);
    m_lockedMark->lock({}, listLocked);
    if (listLocked)
        m_serverSelector->setAccessibleDescription(LockedMark::caption());
}

void ServerSelector::updateServerList()
{
    m_serverSelector->clear();
    m_serverSelector->addItems(m_settings->servers());
    markChosenServer();
    applyPolicy();
}

void ServerSelector::showError(QString error)
{
    m_errorLabel->setText(error);
}

void ServerSelector::markChosenServer()
{
    // Qt leaves the list of a closed combo box with nothing selected, and a
    // screen reader takes the choice from that list: the servers were said
    // without the one chosen, and choosing another with the arrows said
    // nothing.
    QItemSelectionModel *selection = m_serverSelector->view()->selectionModel();
    const QModelIndex chosen
        = m_serverSelector->model()->index(m_serverSelector->currentIndex(), m_serverSelector->modelColumn());
    if (selection && chosen.isValid())
        selection->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect);
}

void ServerSelector::onSelectedServerChanged(int index)
{
    markChosenServer();
    m_errorLabel->clear();
    m_connectButton->setEnabled(index != -1);
}

void ServerSelector::onEditServersButtonClicked()
{
    m_errorLabel->clear();
    Q_EMIT openServerEditor();
}

void ServerSelector::onConnectButtonClicked()
{
    m_errorLabel->clear();
    Q_EMIT connectToServer(m_serverSelector->currentText());
}

void ServerSelector::showEvent(QShowEvent *event)
{
    SignInPage::showEvent(event);
    m_connectButton->setFocus(Qt::OtherFocusReason);
}

#include "moc_ServerSelector.cpp"
