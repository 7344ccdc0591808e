#include "ZKTextEdit.h"

#include "TextLimit.h"
#include "UserPrompt.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextDocument>

#include <memory>

ZKTextEdit::ZKTextEdit(QWidget *parent)
    : QTextEdit(parent)
    , m_maxHeight(maximumHeight())
{
    connect(this, &QTextEdit::textChanged, this, &ZKTextEdit::onTextChanged);
    setFixedHeight(sizeHint().height() + 4);
}

void ZKTextEdit::setMaximumHeight(int height)
{
    m_maxHeight = height;
}

QSize ZKTextEdit::sizeHint() const
{
    const QSizeF documentSize = document()->size();
    return QSize(qMin(qRound(documentSize.width()), maximumWidth()),
                 qMin(qRound(documentSize.height()) + 22, m_maxHeight));
}

int ZKTextEdit::heightForWidth(int) const
{
    return sizeHint().height();
}

void ZKTextEdit::onTextChanged()
{
    const QString text = toPlainText();
    if (text.size() > kMaxTextLength) {
        // Replacing the text runs this slot once more, within the limit.
        setPlainText(TextLimit::truncated(text, kMaxTextLength));
        showLengthNotice();
    }
    setFixedHeight(sizeHint().height());
}

// The notice opens without waiting, so the editor may be gone (its pane
// rebuilt or closed) before the user closes it; one notice at a time.
void ZKTextEdit::showLengthNotice()
{
    if (m_noticeOpen)
        return;
    m_noticeOpen = true;
    UserPrompt::information(
        nullptr, QObject::tr("Превышен максимальный объем текста"),
        QObject::tr("Превышен максимальный объем текста.\nВоспользуйтесь отправкой файла"), this,
        [this] { m_noticeOpen = false; });
}

bool ZKTextEdit::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return && !(key->modifiers() & Qt::ShiftModifier)) {
            Q_EMIT sgReturnPressed();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void ZKTextEdit::resizeEvent(QResizeEvent *event)
{
    updateGeometry();
    QTextEdit::resizeEvent(event);
}

void ZKTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    menu->exec(event->globalPos());
}

#include "moc_ZKTextEdit.cpp"
