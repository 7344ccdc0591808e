/*
 * Shows the stored servers in a list and passes each change to the settings store by address text,
 * not by row. Adding, editing and deleting each ask the user first and make the change in a
 * callback, which ends by emitting serversUpdated(). The edit and delete buttons follow the
 * selection and the store's lock on the list: fillList() turns them off, selectionChanged() can
 * turn them on. The widgets are made in buildForm(), so the constructor runs it before it fills
 * the list or connects signals.
 */
#include "ServerEditor.h"

#include "ServerEditorDialog.h"
#include "Settings.h"
#include "SignInForm.h"
#include "UserPrompt.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

ServerEditor::ServerEditor(QWidget *parent, QuorvelSettings::Settings *settings)
    : SignInPage(parent)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
{
    buildForm();
    SignInForm::applyStyleSheet(this, QStringLiteral("Forms/Wnd/ServerEditor.qss"));

    m_editServerButton->setEnabled(false);
    m_deleteServerButton->setEnabled(false);
    fillList();
    m_selection = m_serversListWidget->selectionModel();

    connect(m_serversListWidget, &QListWidget::itemDoubleClicked, this, &ServerEditor::editServer);
    connect(m_editServerButton, &QPushButton::clicked, this, &ServerEditor::editServer);
    connect(m_addServerButton, &QPushButton::clicked, this, &ServerEditor::addServer);
    connect(m_deleteServerButton, &QPushButton::clicked, this, &ServerEditor::deleteServer);
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, &ServerEditor::selectionChanged);
    connect(m_backButton, &QPushButton::clicked, this, &ServerEditor::back);
}

void ServerEditor::buildForm()
{
    setObjectName(QStringLiteral("ServerEditor"));

    m_serversListWidget = new QListWidget(this);
    m_serversListWidget->setObjectName(QStringLiteral("serversListWidget"));
    m_serversListWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    m_serversListWidget->setFixedWidth(360);

    m_addServerButton = SignInForm::makeButton(QStringLiteral("addServerButton"), this);
    m_editServerButton = SignInForm::makeButton(QStringLiteral("editServerButton"), this);
    m_deleteServerButton = SignInForm::makeButton(QStringLiteral("deleteServerButton"), this);
    for (QPushButton *button : {m_addServerButton, m_editServerButton, m_deleteServerButton})
        button->setIconSize(QSize(32, 32));
    m_backButton = SignInForm::makeButton(QStringLiteral("backButton"), this);
    m_version = SignInForm::makeVersion(this);

    QVBoxLayout *column = startColumn(QStringLiteral("title"), 20);
    SignInForm::addCentred(column, m_serversListWidget);
    QHBoxLayout *buttons
        = SignInForm::centredRow({m_addServerButton, m_editServerButton, m_deleteServerButton});
    buttons->setSpacing(3);
    column->addLayout(buttons);
    SignInForm::addCentred(column, m_backButton);
    endColumn(column, m_version);

    // Last, since it sets texts on the widgets made above.
    retranslateUi();
}

void ServerEditor::retranslateUi()
{
    setWindowTitle(QStringLiteral("Form"));
    titleLabel()->setText(tr("Редактирование серверов"));
    m_addServerButton->setToolTip(tr("Добавить"));
    m_editServerButton->setToolTip(tr("Редактировать"));
    m_deleteServerButton->setToolTip(tr("Удалить"));
    m_backButton->setText(tr("Назад"));
    m_serversListWidget->setAccessibleName(tr("Серверы"));
    SignInForm::nameControls(this);
}

// Refilling drops the selection; the buttons that act on it go with it.
void ServerEditor::fillList()
{
    m_serversListWidget->clear();
    m_serversListWidget->addItems(m_settings->servers());
    // Clearing the list resets its model, which drops the selection without a selectionChanged
    // signal, so the slot would not turn these off.
    m_editServerButton->setEnabled(false);
    m_deleteServerButton->setEnabled(false);
    // The organisation's locked list is shown, not edited.
    m_addServerButton->setEnabled(!m_settings->isLocked(QuorvelSettings::Settings::m_servers));
}

// Gets the newly selected rows only. As at most one row can be selected, an empty set means the
// selection is gone. The lock is checked here too, or picking a row of a locked list would turn
// the buttons on.
void ServerEditor::selectionChanged(QItemSelection selected)
{
    const bool any = !selected.isEmpty() && !m_settings->isLocked(QuorvelSettings::Settings::m_servers);
    m_editServerButton->setEnabled(any);
    m_deleteServerButton->setEnabled(any);
}

void ServerEditor::back()
{
    m_serversListWidget->clearSelection();
    Q_EMIT openServerSelector();
}

void ServerEditor::addServer()
{
    auto *dialog = new ServerEditorDialog(this, tr("Добавление сервера"), tr("Адрес сервера:"), QString());
    dialog->getText(this, [this](const QString &text) {
        // The store is changed first because fillList() reads the list back from it.
        m_settings->addServer(text);
        fillList();
        Q_EMIT serversUpdated();
    });
}

void ServerEditor::editServer()
{
    const QModelIndexList rows = m_selection->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    // Copied now: the callback runs later and needs the old address to check the row and to name
    // the entry in the store.
    const QString oldText = m_serversListWidget->item(row)->text();

    auto *dialog = new ServerEditorDialog(this, tr("Редактирование сервера"), tr("Адрес сервера:"), oldText);
    dialog->getText(this, [this, row, oldText](const QString &text) {
        // The row is found again: the list may have been refilled meanwhile.
        QListWidgetItem *item = m_serversListWidget->item(row);
        if (item && item->text() == oldText)
            item->setText(text);
        // Done even if the row no longer matches, as the store goes by address. The list is not
        // refilled here, so the selection stays.
        m_settings->updateServer(oldText, text);
        Q_EMIT serversUpdated();
    });
}

void ServerEditor::deleteServer()
{
    UserPrompt::question(
        this, QMessageBox::Question, tr("Удаление сервера"),
        tr("Вы уверены, что хотите удалить этот сервер из списка?"),
        {{tr("Да"), QMessageBox::YesRole}, {tr("Нет"), QMessageBox::NoRole}}, this,
        [this](int clicked) {
            // 0 is the place of "Да" in the list of buttons above. The selection is read only now;
            // if the list was refilled while the question stood, nothing is selected and nothing
            // is removed.
            if (clicked == 0)
                removeSelectedServer();
        },
        // The page's style sheet dresses the box by this name.
        [](QWidget *box) { box->setObjectName(QStringLiteral("deleteServerBox")); });
}

void ServerEditor::removeSelectedServer()
{
    const QModelIndexList rows = m_selection->selectedRows();
    if (rows.isEmpty())
        return;
    const int first = rows.first().row();
    // Read before the item is deleted, as the store needs the address.
    const QString text = m_serversListWidget->item(first)->text();
    // Single selection leaves one index here, so the loop runs once. takeItem() gives the item to
    // the caller, who has to delete it.
    for (int i = 0; i < rows.size(); ++i)
        delete m_serversListWidget->takeItem(first);
    m_settings->removeServer(text);
    Q_EMIT serversUpdated();
}

void ServerEditor::showEvent(QShowEvent *event)
{
    SignInPage::showEvent(event);
    // Picks up changes made to the store while the page was hidden, and drops the selection.
    fillList();
    m_backButton->setFocus(Qt::OtherFocusReason);
}

#include "moc_ServerEditor.cpp"
