#pragma once

#include <QTabWidget>

// The conversation host's pages, one tab each, switched by the host alone:
// the tab bar is hidden, and a hidden bar asks for no room. QTabWidget counts
// its bar in its size hints whether it shows or not, which made every open
// conversation ask for a bar's height more than it needs.
class ConversationTabs : public QTabWidget
{
    Q_OBJECT

public:
    explicit ConversationTabs(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // The pages' size with the pane's frame around it.
    QSize aroundPages(const QSize &pages) const;
    QWidget *pageStack() const;
};
