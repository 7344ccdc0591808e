#pragma once

#include "IAppSectionHandler.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The two empty panes of a stand-in section, named after it; the controller's
// layouts take them over when the section is loaded.
class PlaceholderPanes
{
public:
    explicit PlaceholderPanes(const QString &name);
    // Panes that no layout took over go with the section.
    ~PlaceholderPanes();

    PlaceholderPanes(const PlaceholderPanes &) = delete;
    PlaceholderPanes &operator=(const PlaceholderPanes &) = delete;

    // Hands both panes over and describes the section.
    void fill(IAppSectionHandler::Data *data, const QString &icon, const QString &title) const;

    QWidget *left() const { return m_left; }

private:
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
};
