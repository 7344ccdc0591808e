#pragma once

#include "MessageWidget.h"
#include "TextBubbleMeasurer.h"

#include <QPointer>

#include <memory>

class QTextDocument;
class UserSimpleMessage;

// A text message's bubble in the history. Until a person reaches it (the
// pointer moves over it, a button is pressed on it, it takes the focus) it has
// no child widgets: it paints what the built bubble shows (the text laid out
// as the label lays it out, the time and the read mark) and takes its sizes
// from the measurer. Then it builds the real label and footer
// (UserSimpleMessage::fillRow), which select, copy and open links, and looks
// the same.
class TextBubble : public MessageWidget
{
    Q_OBJECT

public:
    // The record outlives the bubble (the history deletes rows first); the
    // measurer belongs to the history view.
    TextBubble(UserSimpleMessage *message, TextBubbleMeasurer *measurer, QWidget *parent = nullptr);
    ~TextBubble() override;

    bool isBuilt() const { return m_built; }
    // The message's text as written.
    QString text() const;
    // Builds the label and the footer now (nothing when built already).
    void build();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Hands a mouse event the bubble received to the built child under it.
    bool forward(QMouseEvent *event, QWidget *target);

    UserSimpleMessage *m_message;
    TextBubbleMeasurer *m_measurer;
    std::unique_ptr<QTextDocument> m_document;
    // Where the parts go, for the size they were found for.
    TextBubbleMeasurer::Parts m_parts;
    QSize m_partsSize;
    bool m_built = false;
    // Built by the focus a click gave: that click's press comes next.
    bool m_pressExpected = false;
    // The child that took a press made before the bubble was built: the
    // rest of that press goes to it.
    QPointer<QWidget> m_pressTarget;
};
