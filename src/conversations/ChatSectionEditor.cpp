// The section's side of the conversation host: the host's edit request and
// the group-chat editor page.

#include "ChatSection.h"

#include "ChatEditWidget.h"
#include "ContactChatFlow.h"
#include "IDynamicWidgetHandler.h"
#include "WSClient.h"
#include "Wnd_MsgHistory.h"

#include <QApplication>
#include <QStackedWidget>

#include <utility>

void ChatSection::setupChat()
{
    auto *host = static_cast<Wnd_MsgHistory *>(m_flow.hostWidget());
    if (!host)
        return;
    m_connections << QObject::connect(
        host, &Wnd_MsgHistory::sgEditChatRequest, host,
        [this](ZK_Chat *chat) {
            if (isActive())
                showEditor(true, chat);
        },
        Qt::DirectConnection);
}

ChatEditWidget *ChatSection::editor()
{
    if (m_chatEditor)
        return static_cast<ChatEditWidget *>(m_chatEditor.data());
    const ContactChatFlow::Services &services = m_flow.services();
    auto *editor = new ChatEditWidget(nullptr, m_flow.store(), services.crypt, services.settings);
    m_chatEditor = editor;
    m_rightStack->addWidget(editor);
    QObject::connect(editor, &ChatEditWidget::newWatchedWidget, &m_flow, &ContactChatFlow::widgetCreated);
    QObject::connect(editor, &ChatEditWidget::saveChat, m_flow.link(), &WSClient::saveChat);
    m_connections << QObject::connect(
        editor, &ChatEditWidget::back, editor, [this] { leaveEditor(); }, Qt::DirectConnection);
    // Made after the workspace: the window treats it as it treated the pages made with it.
    if (dynamicWidgetHandler)
        dynamicWidgetHandler->handleDynamicWidget(editor);
    return editor;
}

void ChatSection::showEditor(bool choose, ZK_Chat *chat)
{
    ChatEditWidget *editor = this->editor();
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != editor && !editor->isAncestorOf(focused))
        m_editorOpener = focused;
    m_rightStack->setCurrentWidget(editor);
    if (choose)
        editor->setChat(chat);
    editor->init();
}

void ChatSection::initEditor()
{
    if (auto *editor = static_cast<ChatEditWidget *>(m_chatEditor.data()))
        editor->init();
}

void ChatSection::leaveEditor()
{
    QWidget *editor = m_chatEditor;
    QWidget *focused = QApplication::focusWidget();
    const bool hadKeyboard = editor && focused && (focused == editor || editor->isAncestorOf(focused));
    QWidget *opener = std::exchange(m_editorOpener, nullptr);
    const bool openerUsable
        = hadKeyboard && opener && opener->window() == editor->window() && opener->isEnabled();
    // An opener on show (the panel's) takes the keyboard before the page
    // goes: the stack would pass it to the conversation's last control
    // first, and that would be told too.
    if (openerUsable && opener->isVisible())
        opener->setFocus(Qt::OtherFocusReason);
    showChatWidget();
    // One in the conversation (its menu's button) once that is on show again.
    if (openerUsable && opener->isVisible() && !opener->hasFocus())
        opener->setFocus(Qt::OtherFocusReason);
}
