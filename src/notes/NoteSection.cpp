#include "NoteSection.h"

#include "Account.h"
#include "Announcer.h"
#include "BankCard.h"
#include "Contact.h"
#include "EntityWidget.h"
#include "File.h"
#include "Folder.h"
#include "Memo.h"
#include "NoteListWidget.h"
#include "NoteQmlTypes.h"
#include "UserPrompt.h"

#include "AppSectionInfo.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStackedWidget>

NoteSection::NoteSection(const logic::note::Director::Services &services)
    : AppSection(Widgets::BuiltOnFirstUse)
    , m_director(services)
{
    // The types the pages name are known before the pages are read ahead
    // (pagesAhead): a page read before them would stay broken.
    logic::note::registerNodeType();
    logic::note::registerKindTypes();
    // A change the server did not take is said wherever the user is.
    QObject::connect(&m_director, &logic::note::Director::writeFailed, &m_director,
                     [this](const QString &message) { UserPrompt::warning(m_list, tr("Заметки"), message); });
}

NoteSection::~NoteSection()
{
    // The pages use the controller, which ends with the section: they end
    // first, whoever holds them.
    delete m_list.data();
    delete m_stack.data();
}

QList<QUrl> NoteSection::pagesAhead() const
{
    return {NoteListWidget::page()};
}

void NoteSection::onBuildWidgets()
{
    m_stack = new QStackedWidget;
    m_list = new NoteListWidget(&m_director);
    m_entity = new EntityWidget(&m_director);
    m_stack->addWidget(m_entity);
    m_stack->setCurrentWidget(m_entity);
    // The pages show the outcome of a save in a pop-up; a screen reader says it.
    const auto say = [this](const QString &message) { Announcer::announce(m_entity, message); };
    QObject::connect(&m_director, &logic::note::Director::okMessage, m_entity, say);
    QObject::connect(&m_director, &logic::note::Director::errorMessage, m_entity, say);

    QObject::connect(m_list, &NoteListWidget::addAccount, &m_director,
                     [this] { addRecord<logic::note::Account>(); });
    QObject::connect(m_list, &NoteListWidget::addContact, &m_director,
                     [this] { addRecord<logic::note::Contact>(); });
    QObject::connect(m_list, &NoteListWidget::addBankCard, &m_director,
                     [this] { addRecord<logic::note::BankCard>(); });
    QObject::connect(m_list, &NoteListWidget::addMemo, &m_director,
                     [this] { addRecord<logic::note::Memo>(); });
    QObject::connect(m_list, &NoteListWidget::addFile, &m_director,
                     [this] { addRecord<logic::note::File>(); });
    QObject::connect(m_list, &NoteListWidget::addFolder, &m_director, [this](const QString &name) {
        m_entity->closePage();
        logic::note::Folder *parent = currentFolder();
        if (!parent)
            return;
        auto *folder = new logic::note::Folder(parent);
        folder->createOldKey();
        folder->setName(name);
        m_director.createOldFolder(parent, folder);
    });
    QObject::connect(m_list, &NoteListWidget::backFolder, &m_director, [this] {
        m_entity->closePage();
        m_director.selectBackFolder();
    });
    QObject::connect(m_list, &NoteListWidget::homeFolder, &m_director, [this] {
        m_entity->closePage();
        m_director.selectHomeFolder();
    });
    QObject::connect(m_list, &NoteListWidget::selectNode, &m_director,
                     [this](logic::note::Node *node, bool byKeyboard) {
                         if (!node)
                             return;
                         if (auto *folder = qobject_cast<logic::note::Folder *>(node)) {
                             m_entity->closePage();
                             m_director.selectOldFolder(folder);
                         } else {
                             // Opened from its row: the keyboard comes back to the row.
                             m_entity->setOpener(m_list, m_list->quickWindow()->activeFocusItem());
                             m_entity->setNode(node, false);
                             // Return goes on into the record; a click leaves the keyboard on
                             // the row it hit.
                             if (byKeyboard)
                                 m_entity->takeKeyboard();
                         }
                     });
    QObject::connect(m_list, &NoteListWidget::deleteNode, &m_director, [this](logic::note::Node *node) {
        m_entity->closePage();
        m_director.deleteOldNode(node);
    });
}

NoteListWidget *NoteSection::listWidget()
{
    buildWidgets();
    return m_list;
}

EntityWidget *NoteSection::entityWidget()
{
    buildWidgets();
    return m_entity;
}

logic::note::Folder *NoteSection::currentFolder() const
{
    return m_director.nodeModel()->folder();
}

template<class Record> void NoteSection::addRecord()
{
    logic::note::Folder *folder = currentFolder();
    if (!folder)
        return;
    // From the add menu, whose entry is gone once the page shows: the
    // keyboard comes back to the button that opened the menu.
    QQuickItem *root = m_list->rootObject();
    m_entity->setOpener(m_list, root ? root->findChild<QQuickItem *>(QStringLiteral("addButton")) : nullptr);
    // A QObject child of the folder on show; it joins the folder's list when created.
    m_entity->setNode(new Record(folder), true);
    // A new record starts with its name typed in.
    m_entity->takeKeyboard();
}

void NoteSection::onDescribe(AppSectionInfo *info) const
{
    info->setIcon(QStringLiteral("image://icons/style/newStyle/pics/panel/records.png"));
    info->setTitle(QObject::tr("Заметки"));
}

void NoteSection::onLoaded(IAppSectionHandler::Data *data) const
{
    onDescribe(data->info);
    data->leftWidget = m_list;
    data->rightWidget = m_stack;
}

void NoteSection::onActivated()
{
    if (m_stack->currentWidget() == m_entity)
        m_entity->closePage();
    m_director.init();
}
