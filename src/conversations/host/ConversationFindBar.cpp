#include "ConversationFindBar.h"

#include "Announcer.h"
#include "ChatView.h"
#include "HistoryCursor.h"
#include "MessageSearch.h"
#include "PaletteIcon.h"
#include "TextScale.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace {

const char *const kBarName = "conversationFindBar";
constexpr int kMargin = 8;
constexpr int kWidth = 440;

QToolButton *makeButton(QWidget *parent, const QString &name, const QString &tip, const char *objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(name);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoRaise(true);
    return button;
}

// A bar of controls, not a window: as a frame (what Qt tells a QFrame as),
// Orca took it for the window the field is in, found it not active and did
// not follow the keyboard into it.
QAccessibleInterface *findBarFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ConversationFindBar") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::ToolBar);
    return nullptr;
}

// The bar's field. Brought the keyboard by a shortcut, a line edit chooses
// its text (moving the caret) before the field is told focused; Orca takes a
// caret moved in a focused field for the focus having gone there already and
// then says nothing of the field. The bar chooses the text after.
class FindField : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        if (event->reason() != Qt::ShortcutFocusReason) {
            QLineEdit::focusInEvent(event);
            return;
        }
        QFocusEvent plain(event->type(), Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
    }
};

} // namespace

ConversationFindBar *ConversationFindBar::existing(ChatView *view)
{
    return view ? view->findChild<ConversationFindBar *>(QLatin1String(kBarName), Qt::FindDirectChildrenOnly)
                : nullptr;
}

ConversationFindBar *ConversationFindBar::of(ChatView *view, MessageSearch *search,
                                             const ConversationRef &conversation)
{
    if (!view)
        return nullptr;
    if (ConversationFindBar *bar = existing(view))
        return bar;
    return new ConversationFindBar(view, search, conversation);
}

ConversationFindBar::ConversationFindBar(ChatView *view, MessageSearch *search,
                                         const ConversationRef &conversation)
    : QFrame(view)
    , m_view(view)
    , m_search(search)
    , m_conversation(conversation)
{
    static const bool installed = [] {
        QAccessible::installFactory(findBarFactory);
        return true;
    }();
    Q_UNUSED(installed)
    setObjectName(QLatin1String(kBarName));
    setAccessibleName(tr("Поиск в беседе"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        QStringLiteral("#conversationFindBar { background: @paper; border: 1px solid @fieldLine;"
                       " border-radius: 6px; }"
                       "#conversationFindBar QLabel { color: @textMuted; }"
                       "#conversationFindBar QLineEdit { background: @paper; color: @text;"
                       " border: 1px solid @fieldLine; border-radius: 4px; padding: 2px 4px; }")));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 4, 4);
    row->setSpacing(4);

    m_field = new FindField(this);
    m_field->setObjectName(QStringLiteral("conversationFindField"));
    m_field->setPlaceholderText(tr("Найти в этой беседе"));
    m_field->setAccessibleName(tr("Поиск в этой беседе"));
    m_field->setAccessibleDescription(
        tr("Enter — более раннее найденное сообщение, Shift+Enter — более позднее, Escape — закрыть"));
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("conversationFindCount"));
    m_count->setTextFormat(Qt::PlainText);
    row->addWidget(m_count);

    m_older = makeButton(this, tr("Найти раньше"), tr("Более раннее найденное сообщение (Enter)"),
                         "conversationFindOlder");
    m_older->setArrowType(Qt::UpArrow);
    row->addWidget(m_older);
    m_newer = makeButton(this, tr("Найти позже"), tr("Более позднее найденное сообщение (Shift+Enter)"),
                         "conversationFindNewer");
    m_newer->setArrowType(Qt::DownArrow);
    row->addWidget(m_newer);
    m_close = makeButton(this, tr("Закрыть поиск"), tr("Закрыть поиск (Escape)"), "conversationFindClose");
    PaletteIcon::follow(m_close, style()->standardIcon(QStyle::SP_DialogCloseButton));
    row->addWidget(m_close);

    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &ConversationFindBar::sayWhenSettled);
    connect(m_field, &QLineEdit::textChanged, this, &ConversationFindBar::ask);
    connect(m_older, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_newer, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_close, &QToolButton::clicked, this, &ConversationFindBar::close);
    if (m_search) {
        m_channel = m_search->newChannel();
        connect(m_search, &MessageSearch::answered, this, [this](int channel, const SearchAnswer &answer) {
            if (channel == m_channel)
                take(answer);
        });
    }
    view->installEventFilter(this);
    hide();
    showCount();
    view->addControl(this);
}

void ConversationFindBar::open()
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != this && !isAncestorOf(focus))
        m_focusBefore = focus;
    // Opened again, what the text finds is said again.
    m_saidFor.clear();
    place();
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    // Chosen once the field is told focused (see FindField).
    m_field->selectAll();
}

void ConversationFindBar::close()
{
    // The keyboard leaves before the bar hides: hidden with the keyboard in
    // it, the bar would pass it to the next control for a moment, and a
    // screen reader would speak that one first.
    emit closed(m_current >= 0 && m_current < m_hits.size() ? m_hits.at(m_current) : 0);
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == this || isAncestorOf(focus)) {
        // Nothing shown: back to where the keyboard was (the editor, the history).
        QWidget *back = m_focusBefore;
        if (!back || !back->isVisible() || !back->isEnabled())
            back = m_view ? m_view->cursor() : nullptr;
        if (back)
            back->setFocus(Qt::OtherFocusReason);
    }
    hide();
}

void ConversationFindBar::ask()
{
    m_askedText = m_field->text();
    m_hits.clear();
    m_hitTexts.clear();
    m_current = -1;
    m_answered = false;
    m_settle.start();
    if (m_askedText.trimmed().isEmpty() || !m_search) {
        m_saidFor.clear();
        showCount();
        return;
    }
    m_search->search(m_channel, m_askedText, SearchScope::within(m_conversation), kMaxHits);
}

void ConversationFindBar::take(const SearchAnswer &answer)
{
    if (answer.text != m_askedText)
        return;
    m_answered = true;
    m_loadedOnly = answer.loadedOnly;
    m_hits.clear();
    m_hitTexts.clear();
    m_hits.reserve(answer.hits.size());
    m_hitTexts.reserve(answer.hits.size());
    for (const SearchHit &hit : answer.hits) {
        // The index answers for this conversation only; a hit of another is never shown here.
        if (hit.message.conversation == m_conversation) {
            m_hits.append(hit.message.messageId);
            m_hitTexts.append(hit.message.text);
        }
    }
    m_current = m_hits.isEmpty() ? -1 : 0;
    showCount();
    sayWhenSettled();
    if (m_current >= 0)
        emit showMessage(m_hits.at(m_current));
}

void ConversationFindBar::step(int step)
{
    if (m_hits.isEmpty())
        return;
    const int next = qBound(0, m_current + step, m_hits.size() - 1);
    if (next == m_current) {
        // At the end in this direction: said, and the message shown again.
        Announcer::announce(this, step > 0 ? tr("Более ранних нет") : tr("Более поздних нет"));
    } else {
        m_current = next;
        showCount();
        sayFound();
    }
    emit showMessage(m_hits.at(m_current));
}

void ConversationFindBar::showCount()
{
    QString text;
    if (m_askedText.trimmed().isEmpty() || !m_answered)
        text.clear();
    else if (m_hits.isEmpty())
        text = tr("Не найдено");
    else
        text = tr("%1 из %2").arg(m_current + 1).arg(m_hits.size());
    if (m_answered && m_loadedOnly)
        text += QLatin1Char(' ') + tr("среди загруженных");
    m_count->setText(text);
    m_count->setAccessibleName(text);
    m_older->setEnabled(m_current >= 0 && m_current + 1 < m_hits.size());
    m_newer->setEnabled(m_current > 0);
}

void ConversationFindBar::sayFound()
{
    // The start of the message is enough to know it; the history row says the rest.
    constexpr int kSaidLength = 80;
    QString said = m_count->text();
    if (m_current >= 0 && m_current < m_hitTexts.size()) {
        QString start = m_hitTexts.at(m_current).simplified();
        if (start.size() > kSaidLength)
            start = start.left(kSaidLength).trimmed() + QChar(0x2026);
        if (!start.isEmpty())
            said += QStringLiteral(". ") + start;
    }
    Announcer::announce(this, said);
    m_saidFor = m_askedText;
}

void ConversationFindBar::sayWhenSettled()
{
    if (m_settle.isActive() || !m_answered || m_saidFor == m_askedText || m_count->text().isEmpty())
        return;
    sayFound();
}

void ConversationFindBar::place()
{
    if (!m_view)
        return;
    const int width = qMin(kWidth, m_view->width() - 2 * kMargin);
    const int height = sizeHint().height();
    setGeometry(m_view->width() - kMargin - width, kMargin, width, height);
}

bool ConversationFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize) {
        place();
    } else if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F3) {
            step(shift ? -1 : 1);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ConversationFindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        step(event->modifiers() & Qt::ShiftModifier ? -1 : 1);
        return;
    }
    QFrame::keyPressEvent(event);
}
