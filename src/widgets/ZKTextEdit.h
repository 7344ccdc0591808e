#pragma once

#include <QTextEdit>

// The message editor: grows with its text up to a height cap, sends on
// Return, breaks the line on Shift+Return and refuses text beyond the limit.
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

Q_SIGNALS:
    void sgReturnPressed();

public Q_SLOTS:
    void onTextChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showLengthNotice();

    int m_maxHeight;
    bool m_noticeOpen = false;
};
