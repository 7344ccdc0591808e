/*
 * Offers chat members while the user types a mention, and replaces the typed part with the chosen
 * login. Every text or cursor change runs follow, which looks for an @ before the cursor, filters
 * the members into m_shown and fills the list in the same order, so a row number is valid in both.
 * The editor keeps the focus throughout: eventFilter takes the navigation keys from it while the
 * list is open. m_at holds the document position of the @, or -1 when closed.
 */
#include "MentionPicker.h"

#include "Announcer.h"
#include "Mentions.h"
#include "TextScale.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

constexpr int kMaxRows = 6;
// The room between the list's edge and its rows.
constexpr int kPadding = 4;

} // namespace

MentionPicker::MentionPicker(QTextEdit *editor, std::function<QVector<Member>()> members)
    : QObject(editor)
    , m_editor(editor)
    , m_members(std::move(members))
{
    editor->installEventFilter(this);
    connect(editor, &QTextEdit::textChanged, this, &MentionPicker::follow);
    connect(editor, &QTextEdit::cursorPositionChanged, this, &MentionPicker::follow);
}

MentionPicker::~MentionPicker()
{
    // The list is a child of the editor's window, not of this object, so it would otherwise
    // outlive the picker.
    delete m_list.data();
}

bool MentionPicker::isOpen() const
{
    return m_list && m_list->isVisible();
}

void MentionPicker::follow()
{
    if (!m_editor)
        return;
    const QTextCursor cursor = m_editor->textCursor();
    const QString text = cursor.block().text();
    const int position = cursor.positionInBlock();
    // Walks back over login characters to the start of the word. In "hi @an" with the cursor at 6,
    // start stops at 4 and the @ is at 3, so the query is "an". In "bob@an" the character before
    // the @ belongs to a login, so it is taken for an address and nothing opens.
    int start = position;
    while (start > 0 && Mentions::isLoginCharacter(text.at(start - 1)))
        --start;
    const bool typed = !cursor.hasSelection() && start > 0 && text.at(start - 1) == QLatin1Char('@')
        && (start == 1 || !Mentions::isLoginCharacter(text.at(start - 2)));
    if (!typed) {
        close();
        return;
    }
    const QString query = text.mid(start, position - start);
    const int at = cursor.block().position() + start - 1;
    // One keystroke can fire both signals. Without this return the second run would refill the
    // list, put the selection back on the first row and announce it again.
    if (isOpen() && at == m_at && query == m_query)
        return;
    m_at = at;
    m_query = query;
    m_shown.clear();
    const QVector<Member> members = m_members ? m_members() : QVector<Member>();
    for (const Member &member : members) {
        // A bare @ lists everybody. Otherwise the login or the start of a word in the name must
        // match: "iv" finds "Anna Ivanova" but not the name "Olivia".
        const bool fits = query.isEmpty() || member.login.startsWith(query, Qt::CaseInsensitive)
            || member.name.startsWith(query, Qt::CaseInsensitive)
            || member.name.contains(QLatin1Char(' ') + query, Qt::CaseInsensitive);
        // The mention is built from the login, so a member without one cannot be offered.
        if (fits && !member.login.isEmpty())
            m_shown.append(member);
    }
    if (m_shown.isEmpty()) {
        close();
        return;
    }
    // Built on first use and kept. As a child of the window it can lie over whatever is above the
    // editor.
    if (!m_list) {
        m_list = new QListWidget(m_editor->window());
        m_list->setObjectName(QStringLiteral("mentionPicker"));
        m_list->setAccessibleName(tr("Участники чата"));
        // Taking the focus would send the keys to the list, and the editor's FocusOut would close
        // it.
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Drawn as the other pop-ups: the page's colours, an edge that
        // stands out from what it covers, rows with room around their text.
        m_list->setStyleSheet(QuorvelCommon::TextScale::styleSheet(
            QStringLiteral(
                "QListWidget#mentionPicker { background: @paper; color: @text; "
                "border: 1px solid @fieldLine; border-radius: 6px; padding: %1px; outline: none; "
                "font-family: \"Open Sans\"; font-size: 14px; }"
                "QListWidget#mentionPicker::item { padding: 6px 12px; border-radius: 4px; }"
                "QListWidget#mentionPicker::item:hover { background: @accentSoft; color: @text; }"
                "QListWidget#mentionPicker::item:selected { background: @accent; color: @onAccent; }")
                .arg(kPadding)));
        connect(m_list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    }
    m_list->clear();
    for (const Member &member : qAsConst(m_shown)) {
        auto *item = new QListWidgetItem(tr("%1 (@%2)").arg(member.name, member.login), m_list);
        item->setData(Qt::AccessibleTextRole, tr("%1, %2").arg(member.name, member.login));
    }
    // Comes after filling, as the height is computed from the first row's size hint.
    place();
    m_list->show();
    m_list->raise();
    setCurrent(0);
}

void MentionPicker::place()
{
    const int rows = std::min<int>(m_shown.size(), kMaxRows);
    const int rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : 24;
    // Three rows of 30 with a frame of 1 give 90 + 2 * (1 + 4) + 2 = 102. Beyond six rows the list
    // scrolls.
    const int height = rows * rowHeight + 2 * (m_list->frameWidth() + kPadding) + 2;
    const int width = std::max(220, m_editor->width() / 2);
    const QPoint corner = m_editor->mapTo(m_editor->window(), QPoint(0, 0));
    // The list sits directly above the editor; where there is too little room, its top stays at
    // the window's edge.
    m_list->setGeometry(corner.x(), std::max(0, corner.y() - height), width, height);
}

QString MentionPicker::spoken(int row) const
{
    const Member &member = m_shown.at(row);
    return tr("%1, %2, %3 из %4").arg(member.name, member.login).arg(row + 1).arg(m_shown.size());
}

void MentionPicker::setCurrent(int row)
{
    // Rows outside m_shown are ignored, which keeps spoken within its bounds.
    if (!m_list || row < 0 || row >= m_shown.size())
        return;
    m_list->setCurrentRow(row);
    Announcer::announce(m_editor, spoken(row));
}

void MentionPicker::close()
{
    // Forgetting the position makes choose refuse, and lets follow build the list anew for the
    // same @.
    m_at = -1;
    m_query.clear();
    if (m_list)
        m_list->hide();
}

void MentionPicker::choose(int row)
{
    if (!m_editor || row < 0 || row >= m_shown.size() || m_at < 0)
        return;
    // Copied out first, because inserting the text runs follow, which can refill m_shown.
    const QString login = m_shown.at(row).login;
    QTextCursor cursor = m_editor->textCursor();
    const int end = cursor.position();
    // Selects from the @ up to the cursor, so the insertion replaces the @ and the typed letters
    // together. Text after the cursor stays.
    cursor.setPosition(m_at);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    close();
    cursor.insertText(Mentions::of(login) + QLatin1Char(' '));
    m_editor->setTextCursor(cursor);
    // The insertion has run follow in between; this leaves the picker closed whatever it found
    // there.
    close();
}

bool MentionPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Keys are taken only while the list is open, otherwise Enter, Tab and the arrows work as
    // usual in the editor. An open list has at least one row, so the remainders below never divide
    // by zero.
    if (watched == m_editor && event->type() == QEvent::KeyPress && isOpen()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            setCurrent((m_list->currentRow() + 1) % m_shown.size());
            return true;
        case Qt::Key_Up:
            // Adding the size before subtracting one avoids a negative remainder: from row 0 of 3
            // it gives 2, the last row.
            setCurrent((m_list->currentRow() + m_shown.size() - 1) % m_shown.size());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            choose(m_list->currentRow());
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    // A press on the list must not close it before itemClicked arrives, hence the exception while
    // the mouse is over it.
    if (watched == m_editor && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)
        && !(m_list && m_list->underMouse()))
        close();
    return QObject::eventFilter(watched, event);
}
