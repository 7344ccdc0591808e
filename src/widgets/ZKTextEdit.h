#pragma once

#include <QTextEdit>

class QMimeData;

// The message editor: grows with its text up to a height cap, sends on
// Return, breaks the line on Shift+Return and refuses text beyond the limit.
// Files are no text: a picture or local files pasted (Ctrl+V, the menu's
// Paste) and local files dropped on it are handed on as files, never put
// into the text.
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

    // Whether the data is files to send rather than text: local files, or a picture.
    static bool offersFiles(const QMimeData *data);

Q_SIGNALS:
    void sgReturnPressed();
    // Pasted: a picture or local files (the data is valid during the call).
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

    int m_maxHeight;
    bool m_noticeOpen = false;
};
