#pragma once

#include <QTextEdit>

class QMimeData;

// The message editor: grows with its text up to a height cap, sends on
// Return, breaks the line on Shift+Return and refuses text beyond the limit.
// Escape stays in the editor: it never closes the conversation around it.
// Files are no text: local files pasted (Ctrl+V, the menu's Paste), a picture
// pasted without any text beside it, and local files dropped on it are handed
// on as files, never put into the text. A text pasted is text, also when the
// clipboard holds a picture of it (copied cells, formatted text); Ctrl+Shift+V
// hands on the clipboard's picture whatever is beside it, and pastes as Ctrl+V
// does when there is none.
class ZKTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr int kMaxTextLength = 65536;

    explicit ZKTextEdit(QWidget *parent = nullptr);

    // Sets the editor's own height cap; the widget's maximum height stays.
    void setMaximumHeight(int height);

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

    // Whether the data is files to send rather than text: local files, or a
    // picture with no text beside it.
    static bool offersFiles(const QMimeData *data);

Q_SIGNALS:
    void sgReturnPressed();
    // Pasted: a picture or local files (the data is valid during the call).
    // For Ctrl+Shift+V the data holds the picture alone.
    void filesPasted(const QMimeData *data);
    // Local files dropped on the editor, as on the pane around it.
    void filesDropped(const QMimeData *data);

public Q_SLOTS:
    void onTextChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A new font (the desktop's text size) sizes the editor to its text again.
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showLengthNotice();
    void pastePicture();

    int m_maxHeight;
    bool m_noticeOpen = false;
};
