/*
 * Shows the folder list page and passes its signals on as the widget's own, so that listeners need
 * not know the QML page. The constructor prepares what the page names, then starts the load; the
 * wiring runs from the load's callback, since there is no root object to connect to before that.
 */
#include "NoteListWidget.h"

#include "Director.h"
#include "NoteQmlTypes.h"
#include "QmlPage.h"
#include "QuickWidgetTabEntry.h"
#include "SharedQmlEngine.h"
#include "notes_logging.h"

#include <QQuickItem>

NoteListWidget::NoteListWidget(logic::note::Director *director, QWidget *parent)
    : QQuickWidget(SharedQmlEngine::engine(), parent)
    , m_page(new QmlPage(this))
{
    logic::note::registerNodeType();
    // Named before the load, so the page's first bindings already find the controller.
    m_page->setName(QStringLiteral("Director"), director);
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    QuickWidgetTabEntry::attach(this);
    // Built ahead, the page is wired once its objects are made.
    if (!m_page->load(page(), [this] { connectPage(); }))
        qCWarning(noteDirectorLogger) << "the notes list page did not load:" << errors();
}

QUrl NoteListWidget::page()
{
    return QUrl(QStringLiteral("qrc:/qml/Note/NodeView.qml"));
}

void NoteListWidget::connectPage()
{
    QQuickItem *root = rootObject();
    if (!root)
        return;
    // Signal to signal, by signature: the page's signals are QML's own.
    const struct
    {
        // Both sides are matched as text at run time: "addFolder(QString)" also finds the widget's
        // const QString & parameter, as Qt normalizes signatures.
        const char *page;
        const char *widget;
    } relays[] = {
        {SIGNAL(addFolder(QString)), SIGNAL(addFolder(QString))},
        {SIGNAL(addMemo()), SIGNAL(addMemo())},
        {SIGNAL(addAccount()), SIGNAL(addAccount())},
        {SIGNAL(addContact()), SIGNAL(addContact())},
        {SIGNAL(addBankCard()), SIGNAL(addBankCard())},
        {SIGNAL(addFile()), SIGNAL(addFile())},
        {SIGNAL(backFolder()), SIGNAL(backFolder())},
        {SIGNAL(homeFolder()), SIGNAL(homeFolder())},
        {SIGNAL(selectNode(logic::note::Node *, bool)), SIGNAL(selectNode(logic::note::Node *, bool))},
        {SIGNAL(deleteNode(logic::note::Node *)), SIGNAL(deleteNode(logic::note::Node *))},
    };
    for (const auto &relay : relays) {
        // A signal missing from the page costs only its own relay; the loop goes on with the rest.
        if (!connect(root, relay.page, this, relay.widget))
            qCWarning(noteDirectorLogger) << "the notes list page lacks" << relay.page;
    }
}

#include "moc_NoteListWidget.cpp"
