#pragma once

#include "BaseUserMessage.h"
#include "ChatView.h"

#include <QCache>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTextDocument>

#include <memory>

class QLabel;
class QLayout;
class QPainter;
class QWidget;
class ReadMarkLabel;
class UserSimpleMessage;

// The size of a text message's bubble, without building the bubble: the
// label's own arithmetic (minimum width, wrap width, rich-text document
// height) on one reused document, plus the bubble's fixed parts (margins,
// time and read-mark line) read once from a sample bubble of each owner kind
// styled where the real ones are. Results are kept per text and wrap width,
// for the texts used last: when a new text would go past the bound, the one
// used longest ago goes, so no step pays for dropping many texts at once.
//
// It also paints a bubble's text and footer as the built bubble shows them
// (see TextBubble): the look is read from the same samples.
class TextBubbleMeasurer
{
public:
    // Where a bubble shows its parts, in bubble coordinates.
    struct Parts
    {
        QRect label; // the text label's rectangle
        QRect time;
        QRect ticks; // empty for others' messages
    };

    // Enough kinds of text for the bubbles of a few windows.
    static constexpr int kMaxKeptTexts = 4000;

    // Sample bubbles are placed in blocks of the given conversation kind
    // under `styleParent` (the history's contents), to get the sheet the
    // real bubbles are shown with. The sizes of at most maxKeptTexts texts
    // are kept.
    TextBubbleMeasurer(QWidget *styleParent, ChatView::ChatType type, int maxKeptTexts = kMaxKeptTexts);
    ~TextBubbleMeasurer();

    // Whether the sizes of a text are kept, and of how many.
    bool keeps(const QString &text) const { return m_texts.contains(text); }
    int keptTexts() const { return m_texts.size(); }

    // The height the bubble takes as a block child.
    int childHeight(const UserSimpleMessage *message);
    // What the built bubble's layout gives as its size hint and its height
    // for a width.
    QSize sizeHint(const UserSimpleMessage *message);
    int heightForWidth(const UserSimpleMessage *message, int width);

    Parts parts(const UserSimpleMessage *message, const QSize &bubble);
    // Gives `document` the text, font and options the bubble's label lays
    // its text out with.
    void setUpDocument(QTextDocument &document, const UserSimpleMessage *message);
    // Paints what the label, the time and the read mark of a bubble show.
    void paintContents(QPainter &painter, const UserSimpleMessage *message, QTextDocument &document,
                       const Parts &parts);

private:
    // What a bubble of one owner kind has around its text.
    struct Footer
    {
        int width = 0; // the whole line
        int time = 0;
        int ticks = 0;
    };
    struct Frame
    {
        QPointer<QWidget> block;
        QWidget *row = nullptr;
        QLabel *label = nullptr;
        QLabel *time = nullptr;
        ReadMarkLabel *ticks = nullptr;
        QLayout *footer = nullptr;
        int sideWidth = 0; // the row's and its layout's left and right margins
        int aroundHeight = 0; // everything above and below the text
        QPoint labelTopLeft; // where the label starts
        int rightMargin = 0; // right of the footer
        int footerHeight = 0;
        QPalette textPalette; // the label's palette, its text in the label's colour
        QHash<QString, Footer> footerWidths; // per time and read mark
    };
    // What is known of one text's label; -1 while not measured.
    struct TextSizes
    {
        int width = -1; // the label's share of the preferred width
        int minimumWidth = -1;
        QHash<int, int> heights; // per label width
    };

    Frame &frame(bool own);
    Footer footer(Frame &frame, const QString &time, BaseUserMessage::ReadState state);
    Footer footerOf(Frame &frame, const UserSimpleMessage *message);
    // QLabel's size of its text for a width (-1: its preferred width).
    QSize labelSize(const QString &html, int minimumWidth, int width);
    void prepare(QTextDocument &document, const QString &html) const;
    // Paints `text` in `rect` as the plain-text label `label` would.
    static void paintPlainLabel(QPainter &painter, const QLabel *label, const QRect &rect,
                                const QString &text, bool active);
    // Paints `pixmap` in `rect` as the label `label` showing it would.
    static void paintPixmapLabel(QPainter &painter, const QLabel *label, const QRect &rect,
                                 const QPixmap &pixmap);
    // The kept sizes of a text, kept from now on as the text used last;
    // valid until the sizes of another text are asked for.
    TextSizes &sizesOf(const QString &text);
    static QString sizesKey(const UserSimpleMessage *message);
    int minimumTextWidth(const UserSimpleMessage *message);
    // The label's share of the preferred width.
    int labelWidth(const UserSimpleMessage *message);
    int labelHeight(const UserSimpleMessage *message, Frame &bubble, int labelWidth);

    QWidget *m_styleParent;
    ChatView::ChatType m_type;
    std::unique_ptr<UserSimpleMessage> m_samples[2];
    Frame m_frames[2];
    // The label's look, read from the styled sample.
    QFont m_font;
    Qt::Alignment m_alignment;
    Qt::Alignment m_documentAlignment;
    int m_extraWidth = 0;
    int m_extraHeight = 0;
    int m_minimumHeight = 0;
    QPoint m_textOffset; // the document's place in the label
    // The metrics the bubble's minimum text width is taken with (an unstyled label's).
    QFontMetrics m_plainMetrics;
    QTextDocument m_document;
    QString m_documentHtml;
    bool m_documentSet = false;
    QCache<QString, TextSizes> m_texts;
};
