/*
 * Builds the security page of the settings and keeps it in step with the store. init() loads the
 * stored values, applies the organisation's locks and asks for the session list; before it runs,
 * the page shows the defaults it was built with. Auto-collapse edits wait for Save and are
 * compared with the values last loaded or saved, while the other switches are stored as soon as
 * they change. Password and session requests leave as signals, and their answers come back as JSON
 * objects to onBlockPass, onSessionList and onTerminateSession.
 */
#include "SecurityWidget.h"

#include "Announcer.h"
#include "FocusBackOnHide.h"
#include "KitStyle.h"
#include "LineWrapLayout.h"
#include "LockedMark.h"
#include "NotificationContentBox.h"
#include "Parameters.h"
#include "PasswordValue.h"
#include "PolicySummary.h"
#include "ScrollingBody.h"
#include "SessionItem.h"
#include "SessionView.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "TextScale.h"
#include "UserPrompt.h"
#include "WrappingCheckBox.h"
#include "WrappingGroupBox.h"
#include "WrappingRadioButton.h"
#include "ZKListWidget.h"
#include "settings_section_logging.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {

// The stored collapse timeout is read in milliseconds, while the spin box and the policy's limit
// count in seconds.
constexpr int kMillisecondsPerSecond = 1000;
// Upper end of the timeout in seconds when the policy says nothing; applyAutoCollapsePolicy() can
// raise it.
constexpr int kLongestOwnTimeout = 300;

QLineEdit *passwordEdit(QWidget *parent, const char *name, const QString &placeholder)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setPlaceholderText(placeholder);
    // No label stands beside the field: its placeholder names it.
    edit->setAccessibleName(placeholder);
    return edit;
}

} // namespace

// Plain pointers to the page's widgets. Qt's parent-child tree owns them, so destroying the Form
// deletes none of them.
struct SecurityWidget::Form
{
    QLabel *header = nullptr;
    QVBoxLayout *blocks = nullptr;
    QGroupBox *autoFoldingGroupBox = nullptr;
    QRadioButton *systemTrayBtn = nullptr;
    QRadioButton *taskPanelBtn = nullptr;
    QLabel *wrapToTrayLabel = nullptr;
    QSpinBox *wrapToTrayBox = nullptr;
    LockedMark *autoFoldingLocked = nullptr;
    QLabel *msg = nullptr;
    QPushButton *saveBtn = nullptr;
    QGroupBox *blockPassBox = nullptr;
    QLineEdit *passEdit = nullptr;
    QLineEdit *blockPassEdit = nullptr;
    QLineEdit *confirmBlockPassEdit = nullptr;
    QLabel *statusBlockPass = nullptr;
    QPushButton *saveBlockPass = nullptr;
    NotificationContentBox *notifications = nullptr;
    QCheckBox *passwordOnMinimizing = nullptr;
    LockedMark *passwordOnMinimizingLocked = nullptr;
    QCheckBox *isUpdate = nullptr;
    LockedMark *isUpdateLocked = nullptr;
    QLabel *updatesFromPackages = nullptr;
    QGroupBox *sessionListBlock = nullptr;
    SessionView *currentSession = nullptr;
    QPushButton *clearSession = nullptr;
    ZKListWidget *listSesson = nullptr;
    QVBoxLayout *blocksLayout = nullptr;

    // Reads page->m_settings for the notification box, so the settings pointer must be set before
    // this runs. No signal of the page is connected yet, so the starting values set here trigger
    // no slot.
    void setupUi(SecurityWidget *page)
    {
        page->setObjectName(QStringLiteral("SecurityWidget"));
        auto *outer = new QVBoxLayout(page);
        outer->setObjectName(QStringLiteral("verticalLayout_7"));
        outer->setSpacing(9);
        outer->setContentsMargins(0, 0, 0, 0);

        header = new QLabel(SecurityWidget::tr("Безопасность"), page);
        header->setObjectName(QStringLiteral("header"));
        header->setMinimumHeight(55);
        header->setAlignment(Qt::AlignCenter);
        outer->addWidget(header);

        // The header above stays put and only this layout scrolls. Widgets created below with the
        // page as parent are moved under the scrolling body when they are added to the layout.
        blocks = new QVBoxLayout(SettingsPages::addScrollingBody(page, outer, QStringLiteral("body")));
        blocks->setObjectName(QStringLiteral("verticalLayout_6"));
        blocks->setSpacing(20);
        blocks->setContentsMargins(20, 5, 20, 20);

        autoFoldingGroupBox = new QGroupBox(SecurityWidget::tr("Автосворачивание"), page);
        autoFoldingGroupBox->setObjectName(QStringLiteral("autoFoldingGroupBox"));
        autoFoldingGroupBox->setFlat(true);
        autoFoldingGroupBox->setCheckable(true);
        autoFoldingGroupBox->setFont(QFont(QStringLiteral("Open Sans")));
        QuorvelCommon::TextScale::setPointSize(autoFoldingGroupBox, 11);
        // The timeout goes under the choices where the pane is too narrow for both.
        auto *grid = new LineWrapLayout(autoFoldingGroupBox);
        grid->setSpacing(20);
        grid->setContentsMargins(20, 20, 20, 20);
        auto *choices = new QVBoxLayout;
        choices->setSpacing(20);
        // The two radio buttons exclude each other because they share the group box as their
        // parent; no QButtonGroup is involved.
        systemTrayBtn = new WrappingRadioButton(SecurityWidget::tr("В системный трей"), autoFoldingGroupBox);
        systemTrayBtn->setObjectName(QStringLiteral("systemTrayBtn"));
        systemTrayBtn->setChecked(true);
        taskPanelBtn = new WrappingRadioButton(SecurityWidget::tr("В панель задач"), autoFoldingGroupBox);
        taskPanelBtn->setObjectName(QStringLiteral("taskPanelBtn"));
        choices->addWidget(systemTrayBtn);
        choices->addWidget(taskPanelBtn);
        grid->addLayout(choices);
        auto *timeout = new QVBoxLayout;
        timeout->setObjectName(QStringLiteral("foldingTimeoutLayout"));
        wrapToTrayLabel = new QLabel(SecurityWidget::tr("Таймаут сворачивания"), autoFoldingGroupBox);
        wrapToTrayLabel->setObjectName(QStringLiteral("wrapToTrayLabel"));
        wrapToTrayLabel->setWordWrap(true);
        wrapToTrayBox = new QSpinBox(autoFoldingGroupBox);
        wrapToTrayBox->setObjectName(QStringLiteral("wrapToTrayBox"));
        // A starting range only: init() may widen it to fit the policy, and a value outside the
        // range in force is clamped by the box.
        wrapToTrayBox->setRange(5, kLongestOwnTimeout);
        wrapToTrayBox->setSingleStep(5);
        wrapToTrayBox->setValue(5);
        wrapToTrayBox->setSuffix(SecurityWidget::tr(" сек"));
        wrapToTrayBox->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        wrapToTrayBox->setGroupSeparatorShown(false);
        wrapToTrayLabel->setBuddy(wrapToTrayBox);
        timeout->addWidget(wrapToTrayLabel);
        timeout->addWidget(wrapToTrayBox);
        grid->addLayout(timeout);
        blocks->addWidget(autoFoldingGroupBox);
        autoFoldingLocked = new LockedMark(page);
        blocks->addWidget(autoFoldingLocked);

        msg = new QLabel(page);
        msg->setObjectName(QStringLiteral("msg"));
        blocks->addWidget(msg, 0, Qt::AlignHCenter);
        saveBtn = new QPushButton(SecurityWidget::tr("Сохранить"), page);
        saveBtn->setObjectName(QStringLiteral("saveBtn"));
        saveBtn->setMaximumSize(120, 40);
        FocusBackOnHide::watch(saveBtn);
        blocks->addWidget(saveBtn, 0, Qt::AlignHCenter);

        blockPassBox = new WrappingGroupBox(page);
        blockPassBox->setTitle(SecurityWidget::tr("Пароль под принуждением"));
        blockPassBox->setObjectName(QStringLiteral("blockPassBox"));
        blockPassBox->setFlat(true);
        auto *blockLayout = new QVBoxLayout(blockPassBox);
        passEdit = passwordEdit(blockPassBox, "passEdit", SecurityWidget::tr("Текущий пароль"));
        blockPassEdit
            = passwordEdit(blockPassBox, "blockPassEdit", SecurityWidget::tr("Пароль под принуждением"));
        confirmBlockPassEdit = passwordEdit(blockPassBox, "confirmBlockPassEdit",
                                            SecurityWidget::tr("Подтверждение пароля под принуждением"));
        statusBlockPass = new QLabel(blockPassBox);
        statusBlockPass->setObjectName(QStringLiteral("statusBlockPass"));
        statusBlockPass->setWordWrap(true);
        statusBlockPass->setAlignment(Qt::AlignCenter);
        saveBlockPass = new QPushButton(SecurityWidget::tr("Сохранить"), blockPassBox);
        saveBlockPass->setObjectName(QStringLiteral("saveBlockPass"));
        FocusBackOnHide::watch(saveBlockPass);
        blockLayout->addWidget(passEdit);
        blockLayout->addWidget(blockPassEdit);
        blockLayout->addWidget(confirmBlockPassEdit);
        blockLayout->addWidget(statusBlockPass);
        blockLayout->addWidget(saveBlockPass, 0, Qt::AlignHCenter);
        blocks->addWidget(blockPassBox);

        notifications = new NotificationContentBox(page->m_settings, page);
        blocks->addWidget(notifications);
        passwordOnMinimizing
            = new WrappingCheckBox(SecurityWidget::tr("Запрашивать пароль при сворачивании окна"), page);
        passwordOnMinimizing->setObjectName(QStringLiteral("passwordOnMinimizing"));
        blocks->addWidget(passwordOnMinimizing);
        passwordOnMinimizingLocked = new LockedMark(page);
        blocks->addWidget(passwordOnMinimizingLocked);

        isUpdate = new QCheckBox(SecurityWidget::tr("Обновлять приложение"), page);
        isUpdate->setObjectName(QStringLiteral("isUpdate"));
        blocks->addWidget(isUpdate);
        isUpdateLocked = new LockedMark(page);
        blocks->addWidget(isUpdateLocked);
        updatesFromPackages
            = new QLabel(SecurityWidget::tr("Новые версии устанавливаются из репозитория пакетов"), page);
        updatesFromPackages->setObjectName(QStringLiteral("updatesFromPackages"));
        updatesFromPackages->setWordWrap(true);
        blocks->addWidget(updatesFromPackages);

        sessionListBlock = new WrappingGroupBox(page);
        sessionListBlock->setTitle(SecurityWidget::tr("Активные сессии"));
        sessionListBlock->setObjectName(QStringLiteral("sessionListBlock"));
        sessionListBlock->setFlat(true);
        auto *sessions = new QVBoxLayout(sessionListBlock);
        auto *currentLabel = new QLabel(SecurityWidget::tr("Текущая сессия:"), sessionListBlock);
        currentLabel->setObjectName(QStringLiteral("currentSessionLabel"));
        // An empty model holds the place until onSessionList() finds the user's own session in the
        // answer.
        currentSession = new SessionView(sessionListBlock, SessionItem());
        currentSession->setObjectName(QStringLiteral("currentSession"));
        auto *listLine = new QHBoxLayout;
        auto *listLabel = new QLabel(SecurityWidget::tr("Активные сессии:"), sessionListBlock);
        listLabel->setObjectName(QStringLiteral("listSessionLabel"));
        clearSession = new QPushButton(sessionListBlock);
        clearSession->setObjectName(QStringLiteral("clearSession"));
        clearSession->setFlat(true);
        clearSession->setToolTip(SecurityWidget::tr("Очистить"));
        clearSession->setAccessibleName(SecurityWidget::tr("Очистить"));
        clearSession->setAccessibleDescription(
            SecurityWidget::tr("Деактивировать все сессии, кроме текущей"));
        listLine->addWidget(listLabel);
        listLine->addStretch();
        listLine->addWidget(clearSession);
        listSesson = new ZKListWidget(sessionListBlock);
        listSesson->setObjectName(QStringLiteral("listSesson"));
        listSesson->setMinimumHeight(120);
        listSesson->setAccessibleName(SecurityWidget::tr("Активные сессии"));
        sessions->addWidget(currentLabel);
        sessions->addWidget(currentSession);
        sessions->addLayout(listLine);
        sessions->addWidget(listSesson);
        blocks->addWidget(sessionListBlock);
        // The stretch must stay the last item of the layout: addBlock() finds its place by
        // counting back from it.
        blocks->addStretch();
        blocksLayout = blocks;
    }
};

SecurityWidget::SecurityWidget(QWidget *parent, QuorvelSettings::Settings *settings,
                               QuorvelSettings::Parameters *parameters)
    : QWidget(parent)
    , m_form(std::make_unique<Form>())
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
    , m_parameters(parameters ? parameters : QuorvelSettings::Parameters::getInstance())
{
    // The widgets must exist before the connections below, and before addGroup(), which looks up
    // the session group.
    m_form->setupUi(this);
    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Settings/SecurityWidget.qss"))));

    // The radio buttons report clicked, which a setChecked() in code does not emit, so init() can
    // set them freely. The spin box and the group box report changes made in code too, and init()
    // has to block them.
    connect(m_form->taskPanelBtn, &QRadioButton::clicked, this, &SecurityWidget::configSettingsUpdated);
    connect(m_form->systemTrayBtn, &QRadioButton::clicked, this, &SecurityWidget::configSettingsUpdated);
    connect(m_form->wrapToTrayBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &SecurityWidget::configSettingsUpdated);
    // Both slots run on a toggle, in the order of these two connections. When the switch is
    // locked, the first may show Save for a moment; the second puts the switch back and calls
    // configSettingsUpdated() again, which hides it.
    connect(m_form->autoFoldingGroupBox, &QGroupBox::toggled, this, &SecurityWidget::configSettingsUpdated);
    connect(m_form->autoFoldingGroupBox, &QGroupBox::toggled, this, &SecurityWidget::autoFoldingBoxToggled);
    connect(m_form->saveBtn, &QPushButton::clicked, this, &SecurityWidget::save);
    // textEdited comes from typing alone, so the clear() calls in init() do not reach
    // onBlockPassEdited().
    for (QLineEdit *edit : {m_form->passEdit, m_form->blockPassEdit, m_form->confirmBlockPassEdit})
        connect(edit, &QLineEdit::textEdited, this, &SecurityWidget::onBlockPassEdited);
    connect(m_form->saveBlockPass, &QPushButton::clicked, this, &SecurityWidget::setBlockPass);
    connect(m_form->passwordOnMinimizing, &QCheckBox::toggled, this, [this](bool checked) {
        // Stored without Save. The rule is applied again because the box may have to close right
        // after it was turned on, when the server does not allow turning it off.
        m_settings->setPasswordRequestOnMinimizing(checked);
        applyPasswordOnMinimizingRule();
    });
    // What the organisation's policy sets and locks, and from where.
    if (m_settings->policy().state() != QuorvelSettings::OrganisationPolicy::State::None)
        addGroup(new PolicySummary(m_settings->policy(), this));
    connect(m_form->clearSession, &QPushButton::clicked, this, &SecurityWidget::clearSessionClicked);
    connect(m_form->listSesson, &ZKListWidget::sgItemContextMenu, this, &SecurityWidget::openSessionMenu);
}

SecurityWidget::~SecurityWidget() = default;

// Puts a group just above the session list. The position is looked up on each call, so groups
// added one after another keep their order: A, then B, then the sessions.
void SecurityWidget::addGroup(QWidget *group)
{
    m_form->blocks->insertWidget(m_form->blocks->indexOf(m_form->sessionListBlock), group);
}

// A QWidget subclass does not draw the background and border of its style sheet by itself; it has
// to ask the style for PE_Widget.
void SecurityWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Brings the page back to the stored values and drops unsaved edits, typed passwords included. It
// can run again at any time; the signals that would take loading for an edit are blocked or
// disconnected meanwhile.
void SecurityWidget::init()
{
    m_form->wrapToTrayLabel->hide();
    m_form->wrapToTrayBox->hide();
    m_form->saveBtn->hide();

    m_autoCollapse = m_settings->getAutoCollapse();
    {
        // Loading is no edit: the change reaction waits until the page shows the store.
        const QSignalBlocker blocker(m_form->autoFoldingGroupBox);
        m_form->autoFoldingGroupBox->setChecked(m_autoCollapse);
    }
    // The blocked toggle reached no slot, so the enabled state of the contents and the visible
    // timeout are set by a direct call.
    autoFoldingBoxToggled(m_autoCollapse);

    m_collapseType = m_settings->getCollapseType();
    // Any stored type other than Minimize is shown as the system tray.
    if (m_collapseType == QuorvelSettings::Settings::Minimize)
        m_form->taskPanelBtn->setChecked(true);
    else
        m_form->systemTrayBtn->setChecked(true);

    // Whole seconds: a stored 30000 gives 30, and a remainder is dropped.
    m_collapseTimeout = m_settings->getCollapseTimeout() / kMillisecondsPerSecond;
    {
        const QSignalBlocker blocker(m_form->wrapToTrayBox);
        // The box may still have the narrower range here and clamp the number;
        // applyAutoCollapsePolicy() sets it again once the maximum is right.
        m_form->wrapToTrayBox->setValue(m_collapseTimeout);
    }
    applyAutoCollapsePolicy();

    // Hidden once more after the policy step: changing the maximum there is not blocked and can
    // make the box report a new value, which may bring up Save or the message.
    m_form->saveBtn->hide();
    m_form->msg->hide();
    m_form->passEdit->clear();
    m_form->blockPassEdit->clear();
    m_form->confirmBlockPassEdit->clear();
    m_form->statusBlockPass->clear();
    m_form->saveBlockPass->hide();

    m_form->notifications->init();
    {
        // Unblocked, loading would run the toggled handler and write the value straight back to
        // the store.
        const QSignalBlocker blocker(m_form->passwordOnMinimizing);
        m_form->passwordOnMinimizing->setChecked(m_settings->getPasswordRequestOnMinimizing());
    }
    // Must follow the loading above, since the rule depends on whether the box is checked.
    applyPasswordOnMinimizingRule();

    // Taking the slot off keeps loading from being stored as a choice, and keeps repeated init()
    // calls from adding a second connection. On the first call there is nothing to take off, which
    // does no harm.
    disconnect(m_form->isUpdate, &QCheckBox::stateChanged, this, &SecurityWidget::onChangedIsUpdate);
    m_form->isUpdate->setChecked(m_settings->isUpdate());
    connect(m_form->isUpdate, &QCheckBox::stateChanged, this, &SecurityWidget::onChangedIsUpdate);
    applyUpdatePolicy();

    m_form->currentSession->setModel(SessionItem());
    m_form->listSesson->clear();
    // Asked last, so that an answer delivered at once is not wiped by the clearing above.
    emit getSessionList();
}

// Fits the timeout and the switch to the policy. Needs m_autoCollapse and m_collapseTimeout
// already loaded, and may correct the latter to what the box can hold.
void SecurityWidget::applyAutoCollapsePolicy()
{
    using QuorvelSettings::Settings;
    const QuorvelSettings::OrganisationPolicy &policy = m_settings->policy();
    QSpinBox *box = m_form->wrapToTrayBox;
    const bool timeLocked = policy.locks(Settings::m_collapseTimeout);
    const int organisation = policy.value(Settings::m_collapseTimeout).toInt();
    // A locked time is the longest the user may choose: a longer one typed
    // in is refused with the reason (configSettingsUpdated), never taken as
    // another number. A preset one is offered.
    if (timeLocked)
        box->setMaximum(QuorvelSettings::OrganisationPolicy::kMaxCollapseTimeoutSeconds);
    else if (policy.presets(Settings::m_collapseTimeout))
        box->setMaximum(qMax(kLongestOwnTimeout, organisation));
    {
        const QSignalBlocker blocker(box);
        box->setValue(m_collapseTimeout);
    }
    // Read back after clamping: a stored 2 becomes 5 in the box, and without this line the page
    // would see a difference that the user did not make.
    m_collapseTimeout = box->value();
    const bool switchLocked = policy.locks(Settings::m_autoCollapse);
    // The limit's text wins over the general caption when both the time and the switch are locked.
    // It is set first because the accessible descriptions below copy it.
    m_form->autoFoldingLocked->setText(
        timeLocked ? tr("не более %1 сек, задано вашей организацией").arg(organisation)
                   : LockedMark::caption());
    m_form->autoFoldingLocked->setVisible(switchLocked || timeLocked);
    // The group's own check box is its title: a locked switch leaves the
    // group's contents as they are and only stops the switch.
    m_form->autoFoldingGroupBox->setProperty("switchLocked", switchLocked);
    if (switchLocked) {
        m_form->autoFoldingGroupBox->setAccessibleDescription(m_form->autoFoldingLocked->text());
        // Locked off, the whole group closes. Locked on, it stays open so that the timeout and the
        // place to collapse to can still be chosen.
        if (!m_autoCollapse)
            m_form->autoFoldingGroupBox->setEnabled(false);
    }
    if (timeLocked)
        box->setAccessibleDescription(m_form->autoFoldingLocked->text());
}

void SecurityWidget::applyPasswordOnMinimizingRule()
{
    QCheckBox *box = m_form->passwordOnMinimizing;
    const bool locked = m_settings->isLocked(QuorvelSettings::Settings::m_passwordRequestOnMinimizing);
    m_form->passwordOnMinimizingLocked->lock({box}, locked);
    // Turning the request off is the server's to allow; turning it on is always allowed.
    if (!locked)
        box->setEnabled(!box->isChecked() || m_parameters->getAllowDisablingPasswordRequestOnMinimizing());
}

// Chooses between the update switch and the note about packages. A build without the updater shows
// only the note. With the updater, the note joins the switch only when the policy has locked
// updates off; a user who turned them off sees no note.
void SecurityWidget::applyUpdatePolicy()
{
    const bool built = QuorvelSettings::Settings::selfUpdateBuilt();
    const bool locked = m_settings->isLocked(QuorvelSettings::Settings::m_isUpdate);
    m_form->isUpdate->setVisible(built);
    m_form->isUpdateLocked->lock({m_form->isUpdate}, built && locked);
    // Without the self-updater, the package manager brings new versions.
    m_form->updatesFromPackages->setVisible(!built || (locked && !m_settings->isUpdate()));
}

// Unlike addGroup(), this places the widget below the session list.
void SecurityWidget::addBlock(QWidget *block)
{
    // Above the stretch that closes the page.
    m_form->blocksLayout->insertWidget(m_form->blocksLayout->count() - 1, block);
}

// Hides the timeout and Save but changes neither the values nor the edits; init() shows the
// timeout again if auto-collapse is on.
void SecurityWidget::reset()
{
    m_form->wrapToTrayLabel->hide();
    m_form->wrapToTrayBox->hide();
    m_form->saveBtn->hide();
}

// Shows and enables the group's contents to match the switch. Called by the toggle and directly by
// init(), where checked already equals m_autoCollapse, so the branch for a locked switch is not
// taken.
void SecurityWidget::autoFoldingBoxToggled(bool checked)
{
    // The organisation locked the switch: it goes back at once.
    if (m_form->autoFoldingGroupBox->property("switchLocked").toBool() && checked != m_autoCollapse) {
        // Without the blocker, putting the switch back would emit toggled and enter this slot a
        // second time.
        const QSignalBlocker blocker(m_form->autoFoldingGroupBox);
        m_form->autoFoldingGroupBox->setChecked(m_autoCollapse);
        checked = m_autoCollapse;
        configSettingsUpdated();
    }
    // Direct children are enough: the parts inside them, such as the spin box's own editor, follow
    // their parent's enabled state.
    for (QWidget *child :
         m_form->autoFoldingGroupBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setEnabled(checked);
        KitStyle::repolish(child);
    }
    m_form->wrapToTrayLabel->setVisible(checked);
    m_form->wrapToTrayBox->setVisible(checked);
}

// Decides after each edit whether Save is offered, by comparing the controls with the values last
// loaded or saved.
void SecurityWidget::configSettingsUpdated()
{
    const bool autoCollapse = m_form->autoFoldingGroupBox->isChecked();
    const int timeout = m_form->wrapToTrayBox->value();
    const int type = m_form->systemTrayBtn->isChecked() ? QuorvelSettings::Settings::Hide
                                                        : QuorvelSettings::Settings::Minimize;
    // With 30 seconds stored, stepping to 35 shows Save and stepping back to 30 hides it. While
    // auto-collapse is stored as off, only the switch itself counts, because save() writes the
    // time and type only when it is on.
    const bool differs = autoCollapse != m_autoCollapse
        || (m_autoCollapse && (timeout != m_collapseTimeout || type != m_collapseType));
    const QuorvelSettings::OrganisationPolicy &policy = m_settings->policy();
    const int longest = policy.value(QuorvelSettings::Settings::m_collapseTimeout).toInt();
    // With a locked limit of 60, an entry of 65 ends here: Save disappears and the reason is shown
    // and announced. The number stays in the box for the user to correct.
    if (policy.locks(QuorvelSettings::Settings::m_collapseTimeout) && timeout > longest) {
        m_form->saveBtn->hide();
        m_form->msg->setProperty("error", true);
        m_form->msg->setText(tr("Не больше %1 сек: так задано вашей организацией.").arg(longest));
        // Qt does not restyle a widget when a dynamic property changes, so the style sheet has to
        // be applied again for "error" to show.
        KitStyle::repolish(m_form->msg);
        m_form->msg->show();
        Announcer::announce(this, m_form->msg->text());
        return;
    }
    m_form->saveBtn->setVisible(differs);
    // An accepted edit also removes an earlier message, be it the refusal or the note that the
    // settings were saved.
    m_form->msg->hide();
}

// Makes the controls' values the new base for comparison and writes them to the store. It does not
// check the organisation's limit itself: configSettingsUpdated() hides the button while the time
// is above it.
void SecurityWidget::save()
{
    m_autoCollapse = m_form->autoFoldingGroupBox->isChecked();
    m_collapseTimeout = m_form->wrapToTrayBox->value();
    m_collapseType = m_form->systemTrayBtn->isChecked() ? QuorvelSettings::Settings::Hide
                                                        : QuorvelSettings::Settings::Minimize;
    m_settings->setAutoCollapse(m_autoCollapse);
    // With auto-collapse off, the store keeps its earlier time and type.
    if (m_autoCollapse) {
        m_settings->setCollapseTimeout(m_collapseTimeout);
        m_settings->setCollapseType(QuorvelSettings::Settings::CollapseType(m_collapseType));
    }
    // The same label carries the refusal of a too long time, so its error look has to be taken
    // off.
    m_form->msg->setProperty("error", false);
    KitStyle::repolish(m_form->msg);
    m_form->msg->setText(tr("Настройки сохранены."));
    m_form->msg->show();
    Announcer::announce(this, m_form->msg->text());
    m_form->saveBtn->hide();
    // Emitted after the setters, so a listener that reads the store finds the new values.
    emit settingsUpdated();
}

// An edit makes the last result stale, so it is removed. One filled field is enough to offer Save;
// setBlockPass() then says which field is missing.
void SecurityWidget::onBlockPassEdited()
{
    m_form->statusBlockPass->clear();
    m_form->statusBlockPass->hide();
    const bool allEmpty = m_form->passEdit->text().isEmpty() && m_form->blockPassEdit->text().isEmpty()
        && m_form->confirmBlockPassEdit->text().isEmpty();
    m_form->saveBlockPass->setVisible(!allEmpty);
}

// Checks the three fields and reports only the first problem, in the order of the fields. For "a",
// "b" and "c" that is the mismatch between the last two. Whether the current password is right is
// not known here; that comes with the answer.
void SecurityWidget::setBlockPass()
{
    // Hidden before the checks, so one click sends one request; the next edit in a field brings
    // the button back.
    m_form->saveBlockPass->hide();
    const QString current = m_form->passEdit->text();
    const QString block = m_form->blockPassEdit->text();
    const QString confirmation = m_form->confirmBlockPassEdit->text();
    QString error;
    if (current.isEmpty())
        error = tr("Введите текущий пароль");
    else if (block.isEmpty())
        error = tr("Введите пароль под принуждением");
    else if (confirmation.isEmpty())
        error = tr("Введите подтверждение пароля под принуждением");
    else if (block != confirmation)
        error = tr("Пароли под принуждением не совпадают");
    else if (block == current)
        error = tr("Пароль под принуждением не может совпадать с текущем паролем");
    else if (!PasswordValue().isOfGoodSymbols(block))
        error = tr("Недопустимые символы в пароле под принуждением");
    if (!error.isEmpty()) {
        setBlockPassStatus(error, true);
        return;
    }
    // Reached only when all the checks passed; the outcome is shown by onBlockPass().
    emit saveBlockPass(current, block);
}

// A wrong current password can come in two forms, an "error" with code 1 or the status
// "wrong_password", and both give the same text. An answer without a status falls through to the
// unknown error.
void SecurityWidget::onBlockPass(const QJsonObject &response)
{
    const QJsonValue code = response.value(QStringLiteral("error_code"));
    if (response.contains(QStringLiteral("error")) && code.toInt() == 1) {
        setBlockPassStatus(tr("Неверный текущий пароль"), true);
        return;
    }
    const QString status = response.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("ok"))
        setBlockPassStatus(tr("Пароль под принуждением успешно изменен"), false);
    else if (status == QLatin1String("wrong_password"))
        setBlockPassStatus(tr("Неверный текущий пароль"), true);
    else
        setBlockPassStatus(tr("Неизвестная ошибка при сохранении пароля под принуждением"), true);
}

void SecurityWidget::setBlockPassStatus(QString text, bool isError)
{
    // An error in the palette's error colour (4.5:1 on the page in every scheme).
    m_form->statusBlockPass->setStyleSheet(
        isError ? QuorvelCommon::TextScale::styleSheet(QStringLiteral("QLabel { color: @error; }"))
                : QString());
    m_form->statusBlockPass->setText(text);
    // onBlockPassEdited() hides the label, so setting the text alone would not bring it back.
    m_form->statusBlockPass->show();
    Announcer::announce(this, text);
}

// Stored at once. The note about packages needs no refresh: while the switch is not locked, its
// visibility does not depend on the choice.
void SecurityWidget::onChangedIsUpdate(int state)
{
    m_settings->setUpdate(state == Qt::Checked);
}

// Sorts the answer into the user's own session, shown separately, and a row for each other one. A
// failed request leaves the earlier rows in place; a missing payload reads as an empty list.
void SecurityWidget::onSessionList(const QJsonObject &response)
{
    if (response.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
        const int code = response.value(QStringLiteral("error_code")).toInt();
        qCWarning(lcSettingsSection) << "get_session_list failed, error code" << code;
        UserPrompt::warning(this, tr("Ошибка списка сессий"), tr("Код ошибки: %1").arg(code));
        return;
    }
    // Each answer is the whole list: it replaces the rows of an earlier one.
    m_form->listSesson->clear();
    const QString own = m_settings->session();
    const QJsonArray sessions = response.value(QStringLiteral("payload")).toArray();
    for (const QJsonValue &value : sessions) {
        const SessionItem item(value.toObject());
        // An empty id would be a prefix of every token: it is never ours.
        if (!item.sessionId().isEmpty() && own.startsWith(item.sessionId())) {
            // The server names every desktop session's system alike; this
            // one's is known here.
            QJsonObject here = value.toObject();
            // Only this field is replaced, in a copy; the rest of the server's entry is passed on
            // as it came.
            here.insert(QStringLiteral("device_os"), QSysInfo::prettyProductName());
            m_form->currentSession->setModel(SessionItem(here));
            continue;
        }
        // Creating the item with the list as parent appends it, and the list owns it from then on.
        auto *row = new QListWidgetItem(m_form->listSesson);
        auto *view = new SessionView(m_form->listSesson, item);
        connect(view, &SessionView::terminateSession, this, &SecurityWidget::terminateOne);
        // The item has no text to measure, so without this hint the row would not get the height
        // its widget needs.
        row->setSizeHint(view->minimumSizeHint());
        // The row draws no text of its own: its widget does. Screen readers
        // read the session from here; the menu key opens its menu.
        row->setData(Qt::AccessibleTextRole, view->accessibleSummary());
        m_form->listSesson->setItemWidget(row, view);
    }
}

// Sends an array with one id; an empty array, as in clearSessionClicked(), stands for all sessions
// but the current one.
void SecurityWidget::terminateOne(const QString &sessionId)
{
    emit requestTerminateSession(QJsonArray({sessionId}));
}

// The item is null when the click hit no row. The position must be in global coordinates, as
// QMenu::popup expects.
void SecurityWidget::openSessionMenu(QListWidgetItem *item, const QPoint &pos)
{
    if (!item)
        return;
    if (auto *view = qobject_cast<SessionView *>(m_form->listSesson->itemWidget(item)))
        view->menu()->popup(pos);
}

void SecurityWidget::clearSessionClicked()
{
    // The rows are the other sessions only, so an empty list means there is nothing to end and no
    // request is sent.
    if (m_form->listSesson->count() == 0)
        return;
    emit requestTerminateSession(QJsonArray());
}

void SecurityWidget::onTerminateSession(const QJsonObject &response)
{
    if (response.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
        const int code = response.value(QStringLiteral("error_code")).toInt();
        qCWarning(lcSettingsSection) << "terminate_session failed, error code" << code;
        UserPrompt::warning(this, tr("Ошибка деактивации сессии"), tr("Код ошибки: %1").arg(code));
        return;
    }
    // The rows are not removed one by one: the list is emptied and asked for again, so it shows
    // what the server still holds. After a failure the old rows stay.
    m_form->listSesson->clear();
    emit getSessionList();
}

#include "moc_SecurityWidget.cpp"
