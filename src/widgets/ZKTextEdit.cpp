#include "ZKTextEdit.h"

#include "TextLimit.h"
#include "UserPrompt.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

bool hasLocalFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
}

// A picture: one Qt can make an image of, or PNG bytes as they are.
bool hasPicture(const QMimeData *data)
{
    return data && (data->hasImage() || data->hasFormat(QStringLiteral("image/png")));
}

// Text of its own, not the text form of a list of links. Office programs and
// rich-text editors put a picture of what was copied beside its text.
bool hasText(const QMimeData *data)
{
    return data && data->hasFormat(QStringLiteral("text/plain")) && !data->text().isEmpty();
}

// Ctrl+Shift+V: the clipboard's picture, whatever is beside it.
bool isPastePicture(const QKeyEvent *key)
{
    return key->key() == Qt::Key_V
        && (key->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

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
    if (event->type() == QEvent::ShortcutOverride && isPastePicture(static_cast<QKeyEvent *>(event))) {
        // The editor's own key, before any shortcut of the window.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return && !(key->modifiers() & Qt::ShiftModifier)) {
            Q_EMIT sgReturnPressed();
            return true;
        }
        if (isPastePicture(key)) {
            pastePicture();
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // A pop-up of the editor (its menu) closes on its own; the key
            // goes no further, so the conversation and its draft stay.
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void ZKTextEdit::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::FontChange) {
        QTextEdit::changeEvent(event);
        return;
    }
    // The room it has beyond its text stays.
    const int beyond = height() - sizeHint().height();
    QTextEdit::changeEvent(event);
    setFixedHeight(sizeHint().height() + beyond);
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

bool ZKTextEdit::offersFiles(const QMimeData *data)
{
    return hasLocalFiles(data) || (hasPicture(data) && !hasText(data));
}

void ZKTextEdit::pastePicture()
{
    if (isReadOnly())
        return;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!hasPicture(data)) {
        paste();
        return;
    }
    // The picture alone, so that neither its text nor its file is taken instead.
    QMimeData picture;
    const QString png = QStringLiteral("image/png");
    const QByteArray bytes = data->hasFormat(png) ? data->data(png) : QByteArray();
    if (!bytes.isEmpty())
        picture.setData(png, bytes);
    else
        picture.setImageData(data->imageData());
    Q_EMIT filesPasted(&picture);
}

bool ZKTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return offersFiles(source) || QTextEdit::canInsertFromMimeData(source);
}

void ZKTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (offersFiles(source)) {
        Q_EMIT filesPasted(source);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

void ZKTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (hasLocalFiles(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

void ZKTextEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (hasLocalFiles(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

void ZKTextEdit::dropEvent(QDropEvent *event)
{
    if (hasLocalFiles(event->mimeData())) {
        Q_EMIT filesDropped(event->mimeData());
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dropEvent(event);
}

#include "moc_ZKTextEdit.cpp"
