#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QTextDocument>

#include <memory>

class QLabel;
class QLayout;
class QWidget;
class UserSimpleMessage;

// The height a text message's bubble takes in a block, without building the
// bubble: the label's own arithmetic (minimum width, wrap width, rich-text
// document height) on one reused document, plus the bubble's fixed parts
// (margins, time and read-mark line) read once from a sample bubble styled
// where the real ones are. Results are kept per text and wrap width.
class TextBubbleMeasurer
{
public:
    // Sample bubbles are placed under `styleParent` to get the sheet the
    // real bubbles are shown with.
    explicit TextBubbleMeasurer(QWidget *styleParent);
    ~TextBubbleMeasurer();

    int childHeight(const UserSimpleMessage *message);

private:
    // What a bubble of one owner kind has around its text.
    struct Frame
    {
        QPointer<QWidget> row;
        QLabel *label = nullptr;
        QLabel *time = nullptr;
        QLabel *ticks = nullptr;
        QLayout *footer = nullptr;
        int sideWidth = 0; // the row's and its layout's left and right margins
        int aroundHeight = 0; // everything above and below the text
        QHash<QString, int> footerWidths; // per time and read mark
    };

    Frame &frame(bool own);
    int footerWidth(Frame &frame, const QString &time, const QString &ticks);
    // QLabel's size of its text for a width (-1: its preferred width).
    QSize labelSize(const QString &html, int minimumWidth, int width);

    QWidget *m_styleParent;
    std::unique_ptr<UserSimpleMessage> m_samples[2];
    Frame m_frames[2];
    // The label's look, read from the styled sample.
    QFont m_font;
    Qt::Alignment m_alignment;
    int m_extraWidth = 0;
    int m_extraHeight = 0;
    int m_minimumHeight = 0;
    // The metrics the bubble's minimum text width is taken with (an unstyled label's).
    QFontMetrics m_plainMetrics;
    QTextDocument m_document;
    QString m_documentHtml;
    bool m_documentSet = false;
    QHash<QString, int> m_labelWidths; // per text
    QHash<QString, QHash<int, int>> m_labelHeights; // per text, per label width
};
