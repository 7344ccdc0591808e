#pragma once

#include <QHash>
#include <QPointer>

namespace presenter::ou {

// One link object per target, made on first use. The link is a QObject child
// of its target and dies with it; the cache holds it weakly.
template<class Link, class T> class LinkCache
{
public:
    Link *linkTo(T *object)
    {
        if (!object)
            return nullptr;
        QPointer<Link> &slot = m_links[object];
        if (!slot)
            slot = new Link(object);
        return slot;
    }
    void clear() { m_links.clear(); }

private:
    QHash<T *, QPointer<Link>> m_links;
};

} // namespace presenter::ou
