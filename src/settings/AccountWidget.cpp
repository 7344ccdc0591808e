/*
 * Builds the profile page in code and drives it: loadAccount() fills the form from the store's own
 * record, edits bring up the save button, and save() checks the fields and emits a request.
 * Requests leave as signals, and the answers come back through showAccountSettingsChangeResult(),
 * responseUserSearchCode() and responseSendInvite(). Validation travels as flags:
 * isCorrectFieldsValues() collects them, and warnAboutInvalidValues() turns them into texts kept
 * as the fields' accessible descriptions, from which the message line is put together.
 * setDefaultFieldsProps() has to run before a new check so that old texts do not come back.
 */
#include "AccountWidget.h"

#include "Announcer.h"
#include "ContactList.h"
#include "EmailForInviteDialog.h"
#include "FocusBackOnHide.h"
#include "KitStyle.h"
#include "LineWrapLayout.h"
#include "Parameters.h"
#include "PasswordStrength.h"
#include "PasswordStrengthPanel.h"
#include "PasswordValue.h"
#include "PictureDecoder.h"
#include "QZKWidgetInfoDialog.h"
#include "RowOrColumnLayout.h"
#include "ScrollingBody.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "TextScale.h"
#include "UserPrompt.h"
#include "UserSearchCode.h"
#include "WrappingLabel.h"
#include "ZK_User.h"
#include "ZkIconWidget.h"
#include "settings_section_logging.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A row of the form: the icon on the left over two lines, the label above
// the field on the right.
QLineEdit *addRow(QWidget *page, QVBoxLayout *column, const QString &name, const QString &label)
{
    // The object names are built from the prefix: "serverAddress" gives serverAddressLayout,
    // serverAddressIcon, serverAddressLabel and serverAddressEdit. Only the edit is returned, so
    // setVisibleAdminTools() finds the icon and the label by these names.
    auto *grid = new QGridLayout;
    grid->setObjectName(name + QStringLiteral("Layout"));
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    auto *icon = new QLabel(page);
    icon->setObjectName(name + QStringLiteral("Icon"));
    icon->setFixedSize(24, 24);
    auto *text = new WrappingLabel(label, page);
    text->setObjectName(name + QStringLiteral("Label"));
    auto *edit = new QLineEdit(page);
    edit->setObjectName(name + QStringLiteral("Edit"));
    // The label above names the field for screen readers.
    text->setBuddy(edit);
    edit->setProperty("invalid", false);
    // The icon spans both rows of the grid and is centred against the label and the field
    // together. Only column 1 stretches, so extra width goes to the text and not to the icon.
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignVCenter);
    grid->addWidget(text, 0, 1);
    grid->addWidget(edit, 1, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    return edit;
}

void markInvalid(QLineEdit *edit, bool invalid)
{
    // Qt matches style sheet rules on a dynamic property when a widget is polished, so setting the
    // property alone would leave the old look until something else restyled the field.
    edit->setProperty("invalid", invalid);
    KitStyle::repolish(edit);
}

} // namespace

// Holds plain pointers to the controls that setupUi() creates. The widgets belong to their Qt
// parents, so destroying the Form deletes none of them.
struct AccountWidget::Form
{
    QLabel *header = nullptr;
    ZkIconWidget *icon = nullptr;
    QLineEdit *loginEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *oldPassEdit = nullptr;
    QLineEdit *newPassEdit = nullptr;
    QLineEdit *confirmPassEdit = nullptr;
    PasswordStrengthPanel *strength = nullptr;
    QLineEdit *serverAddressEdit = nullptr;
    QLabel *msg = nullptr;
    QWidget *searchCodeWidget = nullptr;
    QPushButton *userSearchCode = nullptr;
    QWidget *inviteNewTeamWidget = nullptr;
    QPushButton *inviteNewTeam = nullptr;
    QPushButton *exitBtn = nullptr;
    QPushButton *saveBtn = nullptr;

    // One administrator block: a label and a button on one line, a helper below.
    static QPushButton *addAdminBlock(QWidget *block, const QString &prefix, const QString &label,
                                      const QString &buttonName, const QString &button, const QString &helper,
                                      bool selectable)
    {
        auto *layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 0, 0, 0);
        // The button goes under its label where the pane is too narrow for both.
        auto *line = new LineWrapLayout;
        auto *text = new WrappingLabel(label, block);
        text->setObjectName(prefix + QStringLiteral("Label"));
        auto *push = new QPushButton(button, block);
        push->setObjectName(buttonName);
        line->addWidget(text);
        line->addWidget(push);
        layout->addLayout(line);
        auto *help = new QLabel(helper, block);
        help->setObjectName(prefix + QStringLiteral("Helper"));
        // The button says what it does; the line before it, what it is for.
        push->setAccessibleDescription(label.trimmed() + QLatin1Char(' ') + helper);
        QuorvelCommon::TextScale::setPointSize(help, 11);
        help->setWordWrap(true);
        if (selectable) {
            help->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            // Has to follow setTextInteractionFlags(): for text selectable by keyboard that call
            // sets the policy to click focus itself, which would take the label out of the Tab
            // order again.
            help->setFocusPolicy(Qt::StrongFocus); // Tab reaches the text to read or copy
        }
        layout->addWidget(help);
        return push;
    }

    // Creates the whole widget tree once, from the top of the page down. The header sits in the
    // outer layout above the scrolling body, so it stays in place while the rest scrolls.
    // minimumLog10 is passed on to the strength panel unchanged.
    void setupUi(AccountWidget *page, double minimumLog10)
    {
        page->setObjectName(QStringLiteral("AccountWidget"));
        page->resize(802, 738);
        auto *outer = new QVBoxLayout(page);
        outer->setObjectName(QStringLiteral("verticalLayout_3"));
        outer->setSpacing(5);
        outer->setContentsMargins(0, 0, 0, 0);

        header = new QLabel(AccountWidget::tr("Настройки профиля"), page);
        header->setObjectName(QStringLiteral("header"));
        header->setMinimumHeight(55);
        header->setAlignment(Qt::AlignCenter);
        outer->addWidget(header);

        // The controls below are created with the page as parent. They move to the body's widget
        // when the finished grid and the save line are added to this layout, because Qt reparents
        // the widgets of a layout that joins another.
        auto *body = new QVBoxLayout(SettingsPages::addScrollingBody(page, outer, QStringLiteral("body")));
        body->setSpacing(outer->spacing());
        body->setContentsMargins(0, 0, 0, 0);
        // The picture goes above the form where the pane is too narrow for both.
        auto *grid = new RowOrColumnLayout;
        grid->setObjectName(QStringLiteral("gridLayout"));
        grid->setSpacings(40, 20);
        grid->setContentsMargins(20, 20, 20, 20);

        auto *iconLayout = new QVBoxLayout;
        iconLayout->setObjectName(QStringLiteral("iconLayout"));
        icon = new ZkIconWidget(page);
        icon->setObjectName(QStringLiteral("icon"));
        icon->setFixedSize(80, 80);
        QuorvelCommon::TextScale::setPointSize(icon, 24);
        icon->setAlignment(Qt::AlignCenter);
        icon->setCursor(Qt::PointingHandCursor);
        // It shows the picture or the initials; a press picks a new picture.
        icon->setAccessibleName(AccountWidget::tr("Выбрать фото профиля"));
        iconLayout->addWidget(icon);
        iconLayout->addStretch();
        grid->addLayout(iconLayout);

        auto *column = new QVBoxLayout;
        column->setObjectName(QStringLiteral("verticalLayout_2"));
        column->setSpacing(15);
        loginEdit = addRow(page, column, QStringLiteral("login"), QStringLiteral("Login"));
        loginEdit->setReadOnly(true);
        loginEdit->setPlaceholderText(QStringLiteral("Login"));
        nameEdit = addRow(page, column, QStringLiteral("name"), AccountWidget::tr("Отображаемое имя"));
        nameEdit->setPlaceholderText(AccountWidget::tr("Имя"));
        nameEdit->setMaxLength(kMaxNameLength);
        oldPassEdit = addRow(page, column, QStringLiteral("oldPass"), AccountWidget::tr("Старый пароль"));
        oldPassEdit->setEchoMode(QLineEdit::Password);
        oldPassEdit->setPlaceholderText(AccountWidget::tr("Пароль"));
        newPassEdit = addRow(page, column, QStringLiteral("newPass"), AccountWidget::tr("Новый пароль"));
        newPassEdit->setEchoMode(QLineEdit::Password);
        newPassEdit->setPlaceholderText(AccountWidget::tr("Новый пароль"));
        confirmPassEdit
            = addRow(page, column, QStringLiteral("confirmPass"), AccountWidget::tr("Подтверждения пароля"));
        confirmPassEdit->setEchoMode(QLineEdit::Password);
        confirmPassEdit->setPlaceholderText(AccountWidget::tr("Подтверждение пароля"));
        // Takes both password fields, so it has to be created after them. The panel later supplies
        // the refusal text that the password check relies on.
        strength = new PasswordStrengthPanel(newPassEdit, confirmPassEdit, minimumLog10, page);
        column->addWidget(strength);
        serverAddressEdit
            = addRow(page, column, QStringLiteral("serverAddress"), AccountWidget::tr("Адрес сервера"));
        serverAddressEdit->setReadOnly(true);
        serverAddressEdit->setPlaceholderText(AccountWidget::tr("Адрес сервера"));

        msg = new QLabel(page);
        msg->setObjectName(QStringLiteral("msg"));
        msg->setWordWrap(true);
        msg->setTextFormat(Qt::PlainText); // may carry the server's error text
        column->addWidget(msg);

        // The block has a widget of its own, so that setVisibleAdminTools() can show or hide its
        // label, button and helper with one call. The invitation block below is wrapped for the
        // same reason.
        searchCodeWidget = new QWidget(page);
        searchCodeWidget->setObjectName(QStringLiteral("searchCodeWidget"));
        userSearchCode = addAdminBlock(
            searchCodeWidget, QStringLiteral("userSearchCode"), AccountWidget::tr("Поделиться контактом:"),
            QStringLiteral("userSearchCode"), AccountWidget::tr("Создать код"),
            AccountWidget::tr(
                "Этот код поможет другому пользователю найти и добавить вас в его список контактов."),
            true);
        column->addWidget(searchCodeWidget);

        inviteNewTeamWidget = new QWidget(page);
        inviteNewTeamWidget->setObjectName(QStringLiteral("inviteNewTeamWidget"));
        auto *inviteLayout = new QVBoxLayout(inviteNewTeamWidget);
        inviteLayout->setContentsMargins(0, 0, 0, 0);
        auto *invite = new QWidget(inviteNewTeamWidget);
        invite->setObjectName(QStringLiteral("InviteNewTeamToQuarvelWidget"));
        inviteLayout->addWidget(invite);
        inviteNewTeam = addAdminBlock(
            invite, QStringLiteral("inviteNewTeam"), AccountWidget::tr("Пригласить новую Команду: "),
            QStringLiteral("inviteNewTeam"), AccountWidget::tr("Пригласить"),
            AccountWidget::tr("Этот код приглашения поможет новому пользователю создать "
                              "свою Команду в Quorvel и начать общаться с вами."),
            false);
        column->addWidget(inviteNewTeamWidget);

        exitBtn = new QPushButton(AccountWidget::tr("Выход"), page);
        exitBtn->setObjectName(QStringLiteral("exitBtn"));
        exitBtn->setFlat(true);
        column->addWidget(exitBtn, 0, Qt::AlignLeft);
        // The stretch of 1 gives the form the spare width; the picture column is added without
        // one.
        grid->addLayout(column, 1);
        body->addLayout(grid);

        auto *saveLine = new QHBoxLayout;
        saveLine->setObjectName(QStringLiteral("horizontalLayout_4"));
        saveLine->setContentsMargins(20, 20, 0, 20);
        saveBtn = new QPushButton(AccountWidget::tr("Сохранить"), page);
        saveBtn->setObjectName(QStringLiteral("saveBtn"));
        saveBtn->setMinimumSize(120, 40);
        FocusBackOnHide::watch(saveBtn);
        saveLine->addWidget(saveBtn);
        saveLine->addStretch();
        body->addLayout(saveLine);
        body->addStretch();
    }
};

// Null for the store, the settings or the parameters selects the shared instance. The page keeps
// what it gets as plain collaborators and does not load an account here: the fields stay empty
// until loadAccount().
AccountWidget::AccountWidget(QWidget *parent, ContactList *store, QuorvelSettings::Settings *settings,
                             QuorvelSettings::Parameters *parameters)
    : QWidget(parent)
    , m_form(std::make_unique<Form>())
    , m_store(store ? store : ContactList::getInstance())
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
    , m_parameters(parameters ? parameters : QuorvelSettings::Parameters::getInstance())
{
    // The sheet before the form: each control takes it as it is made, rather
    // than every one of them being restyled once the form is complete.
    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Settings/AccountWidget.qss"))));
    m_form->setupUi(this, PasswordStrength::minimumGuessesLog10(m_settings->policy()));
    // The words are given as a function, so they are read from the fields when it is called. Taken
    // as a list here they would all be empty, since no account has been loaded yet.
    m_form->strength->setUserWords([this] {
        return QStringList {m_form->loginEdit->text(), m_form->nameEdit->text(),
                            m_form->serverAddressEdit->text()};
    });
    // A QWidget subclass does not paint a background set by a style sheet unless this attribute is
    // on.
    setAttribute(Qt::WA_StyledBackground);
    m_form->msg->hide();
    m_form->saveBtn->hide();
    // Administrator blocks wait for the first sign-in to say who is signed in.
    m_form->searchCodeWidget->hide();
    m_form->inviteNewTeamWidget->hide();

    connect(m_form->icon, &ZkIconWidget::clicked, this, &AccountWidget::selectIcon);
    // textEdited fires for the user's typing and not for setText() or clear(). With textChanged,
    // filling the form in loadAccount() or emptying it in update() would bring up the save button
    // and hide the message just shown.
    for (QLineEdit *edit : {m_form->nameEdit, m_form->newPassEdit, m_form->serverAddressEdit}) {
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_form->saveBtn->show();
            m_form->msg->hide();
        });
    }
    // Text put into a field from code emits no textEdited, so a passphrase filled in by the panel
    // needs this signal to offer saving.
    connect(m_form->strength, &PasswordStrengthPanel::passphraseFilled, this, [this] {
        m_form->saveBtn->show();
        m_form->msg->hide();
    });
    connect(m_form->saveBtn, &QPushButton::clicked, this, &AccountWidget::save);
    connect(m_form->exitBtn, &QPushButton::clicked, this, &AccountWidget::askToSignOut);
    connect(m_form->userSearchCode, &QPushButton::clicked, this, &AccountWidget::createRequestUserSearchCode);
    connect(m_form->inviteNewTeam, &QPushButton::clicked, this, &AccountWidget::trySendInvite);
}

AccountWidget::~AccountWidget() = default;

void AccountWidget::askToSignOut()
{
    // Signing out ends the session on this computer: the next sign-in needs
    // the password again. The login stays on the sign-in page.
    UserPrompt::question(this, QMessageBox::Question, tr("Выход"),
                         tr("Выйти из учётной записи? Чтобы войти снова, понадобится пароль."),
                         {{tr("Выйти"), QMessageBox::AcceptRole}, {tr("Отмена"), QMessageBox::RejectRole}},
                         this, [this](int button) {
                             // 0 stands for the first entry of the button list above, the one that
                             // signs out. Changing the order of that list means changing this test
                             // as well.
                             if (button == 0)
                                 Q_EMIT logout();
                         });
}

// The record taken by the last loadAccount(). It can be null, for instance before the first load,
// and the methods here that use it check for that.
ZK_User *AccountWidget::ownUser() const
{
    return m_user;
}

// reset() has to come first, as it would wipe whatever was filled in before it. The server address
// comes from the settings and is shown even when the store has no own record. initIcon() reads
// m_user, so it follows the assignment.
void AccountWidget::loadAccount()
{
    reset();
    m_user = m_store->ownRecord();
    if (ZK_User *user = ownUser()) {
        m_form->loginEdit->setText(user->login());
        m_form->nameEdit->setText(user->name());
    }
    m_form->serverAddressEdit->setText(m_settings->getCurrentServer());
    initIcon();
}

// Empties what belongs to one account: the message, the picture, the names and the passwords. The
// server address keeps its text, which loadAccount() overwrites right afterwards.
void AccountWidget::reset()
{
    m_form->msg->hide();
    m_form->saveBtn->hide();
    m_form->icon->clear();
    m_form->loginEdit->clear();
    m_form->nameEdit->clear();
    m_form->oldPassEdit->clear();
    m_form->newPassEdit->clear();
    m_form->confirmPassEdit->clear();
    setDefaultFieldsProps();
}

// Clears the descriptions together with the invalid marks, because warnAboutInvalidValues() builds
// its message from all descriptions that are not empty. One left from an earlier attempt would be
// reported again although its field is now correct.
void AccountWidget::setDefaultFieldsProps()
{
    for (QLineEdit *edit : {m_form->nameEdit, m_form->oldPassEdit, m_form->newPassEdit,
                            m_form->confirmPassEdit, m_form->serverAddressEdit}) {
        markInvalid(edit, false);
        edit->setAccessibleDescription(QString());
    }
}

void AccountWidget::initIcon()
{
    ZK_User *user = ownUser();
    if (!user)
        return;
    // The record's own icon data goes first; the public info's "dataUrl", the key that
    // takeIconFile() writes, is used when there is none.
    QByteArray data = user->iconData();
    if (data.isEmpty())
        data = user->infoPublic().value(QStringLiteral("dataUrl")).toString().toUtf8();
    // A data URL has one comma between its header and the base64 text, which contains none itself:
    // "data:image/png;base64,iVBO" gives the two parts "data:image/png;base64" and "iVBO". Empty
    // data gives a single empty part, and the avatar then falls back to the user's name.
    const QList<QByteArray> parts = data.split(',');
    if (parts.size() < 2)
        m_form->icon->fromUserName(user->name());
    else
        m_form->icon->fromPixmapData(parts);
}

// Puts the stored name back and empties the password fields, leaving the login, picture and
// address alone. It hides QWidget::update(), so calling update() on an AccountWidget refreshes the
// form instead of asking for a repaint.
void AccountWidget::update()
{
    if (ZK_User *user = ownUser())
        m_form->nameEdit->setText(user->name());
    m_form->oldPassEdit->clear();
    m_form->newPassEdit->clear();
    m_form->confirmPassEdit->clear();
}

void AccountWidget::setVisibleAdminTools(bool isAdmin)
{
    m_form->searchCodeWidget->setVisible(isAdmin);
    // The invitation needs both the administrator role and the parameter that enables it, while
    // the search code above needs only the role.
    m_form->inviteNewTeamWidget->setVisible(isAdmin && m_parameters->getEnableAdminInvite());
    if (m_parameters->getHiddenLogin()) {
        m_form->serverAddressEdit->hide();
        // findChild() searches by the names addRow() gave these labels, and its result is used
        // without a null check. The "serverAddress" prefix in setupUi() and the names here
        // therefore have to change together.
        findChild<QLabel *>(QStringLiteral("serverAddressIcon"))->hide();
        findChild<QLabel *>(QStringLiteral("serverAddressLabel"))->hide();
    }
}

// A field holds one error at a time: a second warning for it replaces the text of the first.
// Emptying the field from code emits no textEdited, so the message is not hidden by it.
void AccountWidget::warn(QLineEdit *edit, const QString &text)
{
    // The field keeps its own name as placeholder: the error is said under
    // the fields and by the field itself to a screen reader, until the next save.
    edit->clear();
    edit->setAccessibleDescription(text);
    markInvalid(edit, true);
}

// Gathers every problem before anything is reported, so one attempt can mark several fields. It
// empties and marks nothing itself; that is left to warnAboutInvalidValues(), which save() calls
// only when the flags are to be shown.
AccountWidget::StateFlags AccountWidget::isCorrectFieldsValues() const
{
    StateFlags flags;
    const QString name = m_form->nameEdit->text().trimmed();
    // The trimmed name goes back into the field, so that what the user sees is what is checked
    // here and later sent by save(). The method can be const because it changes the widget behind
    // the pointer and not the page's own members.
    m_form->nameEdit->setText(name);
    // The trimmed length may run from getMinNameLength() up to one less than kMaxNameLength.
    if (name.size() < m_parameters->getMinNameLength() || name.size() >= kMaxNameLength)
        flags |= NameLength;

    const QString oldPassword = m_form->oldPassEdit->text();
    const QString newPassword = m_form->newPassEdit->text();
    const QString confirmation = m_form->confirmPassEdit->text();
    // The old password decides whether a change is meant. With it, the new password and its
    // confirmation are checked in full. Without it, text in either of them raises only
    // OldPasswordMissing, and three empty fields raise nothing, which is the usual case when only
    // the name is edited.
    if (!oldPassword.isEmpty()) {
        if (newPassword.isEmpty())
            flags |= NewPasswordMissing;
        else if (newPassword.size() < PasswordValue::kMinLength)
            flags |= NewPasswordTooShort;
        else if (newPassword == oldPassword)
            flags |= NewEqualsOld;
        // The confirmation is checked apart from the new password, so flags of both kinds can be
        // set together: a new password equal to the old one with an empty confirmation gives
        // NewEqualsOld and ConfirmationMissing. Where the new password itself is missing, a filled
        // confirmation is not also reported as different.
        if (confirmation.isEmpty())
            flags |= ConfirmationMissing;
        else if (!newPassword.isEmpty() && newPassword != confirmation)
            flags |= ConfirmationDiffers;
        // Strength comes last and is asked only for a password that passed the symbol, length and
        // sameness checks, so a weakness text does not cover a more basic reason.
        if (!PasswordValue().isOfGoodSymbols(newPassword))
            flags |= BadPasswordSymbols;
        else if (!newPassword.isEmpty() && !(flags & (NewPasswordTooShort | NewEqualsOld))
                 && !m_form->strength->refusal().isEmpty())
            flags |= NewPasswordTooWeak;
    } else if (!newPassword.isEmpty() || !confirmation.isEmpty()) {
        flags |= OldPasswordMissing;
    }

    if (m_form->serverAddressEdit->text().isEmpty())
        flags |= ServerAddressEmpty;
    return flags;
}

// The order of the tests sets which text wins, since warn() overwrites. For a new password that is
// too short and also differs from its confirmation, the field first gets the length text and then
// the mismatch text, so only the mismatch is reported.
void AccountWidget::warnAboutInvalidValues(StateFlags flags)
{
    // Read before a warning empties the field.
    const QString weakness = (flags & NewPasswordTooWeak) ? m_form->strength->refusal() : QString();
    if (flags & NameLength)
        warn(m_form->nameEdit, tr("Недопустимая длина имени"));
    if (flags & OldPasswordMissing) {
        // Both fields are emptied without being marked: the error belongs to the old password
        // alone, and the user types all three again.
        m_form->newPassEdit->clear();
        m_form->confirmPassEdit->clear();
        warn(m_form->oldPassEdit, tr("Введите старый пароль"));
    }
    if (flags & ConfirmationMissing)
        warn(m_form->confirmPassEdit, tr("Введите новый пароль еще раз"));
    if (flags & NewPasswordMissing)
        warn(m_form->newPassEdit, tr("Введите новый пароль"));
    if (flags & NewPasswordTooShort)
        warn(m_form->newPassEdit, tr("Пароль слишком короткий"));
    if (flags & BadPasswordSymbols) {
        warn(m_form->newPassEdit, tr("Недопустимые символы в пароле"));
        warn(m_form->confirmPassEdit, tr("Недопустимые символы в пароле"));
    }
    if (flags & NewEqualsOld)
        warn(m_form->newPassEdit, tr("Новый пароль совпадает с старым"));
    if (flags & NewPasswordTooWeak)
        warn(m_form->newPassEdit, weakness);
    if (flags & ConfirmationDiffers) {
        warn(m_form->newPassEdit, tr("Пароли не совпадают"));
        warn(m_form->confirmPassEdit, tr("Пароли не совпадают"));
    }
    if (flags & ServerAddressEmpty)
        warn(m_form->serverAddressEdit, tr("Введите адрес сервера"));

    // The texts are read back from the fields in form order, after all warnings are in place. A
    // text shared by two fields, such as the mismatch on the new password and its confirmation, is
    // listed once.
    QStringList errors;
    for (QLineEdit *edit : {m_form->nameEdit, m_form->oldPassEdit, m_form->newPassEdit,
                            m_form->confirmPassEdit, m_form->serverAddressEdit}) {
        const QString error = edit->accessibleDescription();
        if (!error.isEmpty() && !errors.contains(error))
            errors << error;
    }
    m_form->msg->setStyleSheet(
        QuorvelCommon::TextScale::styleSheet(QStringLiteral("QLabel { color : @error; }")));
    m_form->msg->setText(errors.join(QLatin1Char('\n')));
    m_form->msg->show();
    // The same errors as on screen, joined with full stops instead of line breaks so that they are
    // read out as separate sentences.
    Announcer::announce(this, errors.join(QStringLiteral(". ")));
}

void AccountWidget::save()
{
    // Runs before the check and on all paths, so marks from the last attempt also go away when
    // this one succeeds.
    setDefaultFieldsProps();
    const StateFlags flags = isCorrectFieldsValues();
    const QString name = m_form->nameEdit->text().trimmed();
    const QString oldPassword = m_form->oldPassEdit->text();
    const QString newPassword = m_form->newPassEdit->text();

    ZK_User *user = ownUser();
    // A name outside the allowed length does not count as changed, so it falls through to the
    // warnings below. The same goes for a page without a user record.
    const bool nameChanged = user && !(flags & NameLength) && name != user->name();
    // A new name goes out alone when either password field is empty, before the other flags are
    // looked at. Empty strings stand for the passwords: changing "Anna" to "Anya" with no password
    // typed emits ("Anya", "", "").
    if (nameChanged && (oldPassword.isEmpty() || newPassword.isEmpty())) {
        emit saveAccountSettings(name, QString(), QString());
        return;
    }
    if (flags) {
        warnAboutInvalidValues(flags);
        return;
    }
    emit saveAccountSettings(name, oldPassword, newPassword);
}

// Turns the reply's status into a text, shows and announces it, and then brings the form back in
// line with the record. The reply is only read, and null is ignored. The password fields are
// emptied after a refusal as well as after success.
void AccountWidget::showAccountSettingsChangeResult(QJsonObject *reply)
{
    if (!reply)
        return;
    const QString status = reply->value(QStringLiteral("status")).toString();
    QString text;
    bool isError = true;
    if (status == QLatin1String("saved")) {
        text = tr("Настройки сохранены");
        isError = false;
    } else if (status == QLatin1String("pwd_failed")) {
        // A refusal with no "error", or with the general protocol error, is shown as a wrong
        // current password. The other known text is matched word for word and translated; anything
        // else is shown as the server sent it.
        const QString error = reply->value(QStringLiteral("error")).toString();
        if (!reply->contains(QStringLiteral("error")) || error == QLatin1String("Protocol error"))
            text = tr("Неправильный пароль текущего пользователя");
        else if (error == QLatin1String("Block password can't be same as password"))
            text = tr("Пароль под принуждением должен отличаться от пароля аккаунта");
        else
            text = error;
    } else if (status == QLatin1String("hash2_is_empty")) {
        text = tr("Пустой пароль не может быть принят");
    } else if (status == QLatin1String("priv_enc_is_empty")) {
        text = tr("Пустой приватный ключ не может быть принят");
    } else if (status == QLatin1String("stretch_failed")) {
        text = tr("Пароль не изменён: не хватило памяти, чтобы подготовить его. Закройте другие программы и "
                  "попробуйте ещё раз.");
    } else {
        // An unknown status is only logged. The return leaves the message, the save button and the
        // typed passwords as they were.
        qCInfo(lcSettingsSection) << "account_props: unhandled status" << status;
        return;
    }
    // An error in the palette's error colour (4.5:1 on the page in every scheme).
    m_form->msg->setStyleSheet(
        isError ? QuorvelCommon::TextScale::styleSheet(QStringLiteral("QLabel { color: @error; }"))
                : QString());
    m_form->msg->setText(text);
    m_form->msg->show();
    // Hidden after a refusal too; the next edit of the name or the new password brings it back.
    m_form->saveBtn->hide();
    Announcer::announce(this, text);
    // Only a saved profile renames; after a refusal the field shows the stored name again.
    if (!isError) {
        if (ZK_User *user = ownUser())
            user->setName(m_form->nameEdit->text());
    }
    // Has to come after setName(): update() copies the record's name into the field, so running it
    // earlier would put the old name back, and setName() would then store that one.
    update();
}

void AccountWidget::selectIcon()
{
    const bool ownDialog = m_settings->getAutoCollapse();
    // The callback below captures this guard and not the page itself, so a call made after the
    // page is destroyed does nothing.
    QPointer<AccountWidget> guard(this);
    // Stays empty unless the application's own dialog is used; only that one is passed on through
    // newWatchedWidget().
    std::function<void(QWidget *)> announce;
    if (ownDialog) {
        announce = [guard](QWidget *dialog) {
            if (guard)
                emit guard->newWatchedWidget(dialog);
        };
    }
    UserPrompt::openFileName(
        this, tr("Выберете файл"), QDir::homePath(), tr("(*.png *.jpg)"), ownDialog, this,
        [this](const QString &path) {
            // An empty path means that no file was chosen, and the avatar stays as it is.
            if (!path.isEmpty())
                takeIconFile(path);
        },
        announce);
}

void AccountWidget::takeIconFile(const QString &path)
{
    // Opened only to find out whether the file can be read, which gives a failure here its own
    // message apart from that of a file that does not decode. The temporary QFile closes again at
    // the end of the condition.
    if (!QFile(path).open(QIODevice::ReadOnly)) {
        qCWarning(lcSettingsSection) << "avatar: cannot read the chosen file";
        UserPrompt::warning(this, tr("Ошибка"), tr("Не удалось прочитать файл"));
        return;
    }
    PictureDecoder::Outcome outcome = PictureDecoder::Outcome::Empty;
    QImage picture = PictureDecoder::decodeOwnFile(path, &outcome);
    if (picture.isNull()) {
        // A file that is no picture (or too large a one) leaves the avatar as it was.
        UserPrompt::warning(this, tr("Ошибка"),
                            outcome == PictureDecoder::Outcome::TooLarge
                                ? tr("Изображение слишком большое. Выберите изображение поменьше.")
                                : tr("Файл не является изображением"));
        return;
    }
    // The stored avatar is a square of kAvatarSide. Proportions are not kept: a picture of 400 by
    // 200 is squeezed to the square and not cropped.
    picture = picture.scaled(kAvatarSide, kAvatarSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    // The suffix serves twice: in capitals as the format Qt encodes to, and as it stands in the
    // data URL. For "me.png" the format is "PNG" and the text starts with
    // "data:image/png;base64,".
    const QString suffix = QFileInfo(path).suffix();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Fails when Qt cannot write the format the suffix names, even though the picture itself was
    // decoded. Nothing has been shown or emitted by then, so the old avatar remains.
    if (!picture.save(&buffer, suffix.toUpper().toLatin1().constData())) {
        UserPrompt::warning(this, tr("Ошибка"), tr("Файл не является изображением"));
        return;
    }
    const QString dataUrl
        = QStringLiteral("data:image/%1;base64,").arg(suffix) + QString::fromLatin1(bytes.toBase64());
    // The new picture is shown at once, without waiting for an answer to saveUserInfo().
    m_form->icon->setPixmap(QPixmap::fromImage(picture).scaled(m_form->icon->size(), Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation));
    if (ZK_User *user = ownUser()) {
        // Works on a copy of the public info in which only "dataUrl" is replaced, so the other
        // entries are sent along unchanged. The user record is not altered here.
        QJsonObject info = user->infoPublic();
        info.insert(QStringLiteral("dataUrl"), dataUrl);
        emit saveUserInfo(info);
    }
}

void AccountWidget::createRequestUserSearchCode()
{
    emit requestUserSearchCode();
}

void AccountWidget::responseUserSearchCode(const QJsonObject &response)
{
    const QJsonValue payload = response.value(QStringLiteral("payload"));
    if (payload.isNull())
        return;
    auto *dialog = new UserSearchCode(payload.toObject(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() below returns at once, so the outcome arrives through this signal. Only an accepted
    // dialog leads to the notice that the code was copied.
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            showNotice(tr("Код скопирован в буфер обмена"));
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

// Asks for the address and language in a window-modal dialog and emits sendInvite() if it is
// accepted. The dialog is announced through newWatchedWidget() before it opens.
void AccountWidget::trySendInvite()
{
    auto *dialog = new EmailForInviteDialog(this, m_settings);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    emit newWatchedWidget(dialog);
    // The handler can still read the dialog although it deletes itself on close: Qt defers that
    // deletion to the event loop, after finished() has been delivered.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result == QDialog::Accepted)
            emit sendInvite(dialog->email(), dialog->language());
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void AccountWidget::responseSendInvite(const QJsonObject &response)
{
    const QJsonValue code = response.value(QStringLiteral("error_code"));
    // toInt() gives 0 for a missing or null value as well, so those are ruled out first.
    // {"error_code": 0} counts as sent, while an empty reply is reported as a failure.
    if (!code.isUndefined() && !code.isNull() && code.toInt() == 0) {
        showNotice(tr("Приглашение успешно отправлено"));
        return;
    }
    UserPrompt::warning(this, tr("Ошибка"), tr("Не удалось отправить приглашение"));
}

// Shows a short message that does not block the caller. The notice deletes itself once closed, so
// no pointer to it is kept, and the page as its parent removes it if it goes first.
void AccountWidget::showNotice(const QString &title)
{
    auto *notice = new QZKWidgetInfoDialog(this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setTitle(title);
    notice->setTimerClose(kNoticeSeconds);
    notice->open();
}

#include "moc_AccountWidget.cpp"
