#pragma once

// A section that only shows an icon and a title, with empty panes, and a
// lookup of the navigation bar's QML items by object name.

#include "AppSection.h"

#include <QPointer>
#include <QQuickItem>
#include <QWidget>

class IconSection : public AppSection
{
public:
    IconSection(const QString &icon, const QString &title)
        : m_icon(icon)
        , m_title(title)
    {
    }
    ~IconSection() override
    {
        delete m_left.data();
        delete m_right.data();
    }

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override
    {
        data->leftWidget = m_left;
        data->rightWidget = m_right;
        data->info->setIcon(m_icon);
        data->info->setTitle(m_title);
    }

private:
    QString m_icon;
    QString m_title;
    QPointer<QWidget> m_left = new QWidget;
    QPointer<QWidget> m_right = new QWidget;
};

// Items of the visual tree below root with that object name, in tree order.
inline QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *item : root->childItems()) {
        if (item->objectName() == name)
            found << item;
        found << itemsNamed(item, name);
    }
    return found;
}
