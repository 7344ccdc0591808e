#pragma once

#include <QFont>
#include <QStyledItemDelegate>

class ContactListWidgetV2;

// Fills the ellipse inscribed in rect with outer and the one inscribed in rect
// shrunk by border pixels with inner: a disc with a ring.
void drawBorderedCircle(QPainter *painter, const QRect &rect, int border, const QColor &outer,
                        const QColor &inner);

// Paints every row of the list panel from its item data: avatars with
// initials or the favourites picture, presence dots, names, second lines,
// unread badges, section and group titles. Its colours are the panel's.
class CLWv2ItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CLWv2ItemDelegate(ContactListWidgetV2 *panel);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The initials the avatar shows for a name.
    static QString initialsOf(const QString &name);
    // The badge text of an unread count: the number, or "99+" above 99.
    static QString badgeText(int count);

private:
    int baseHeight(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // A found message: author and conversation, time, and the snippet with its matches marked.
    void paintMessage(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      bool selected, bool hovered) const;

    ContactListWidgetV2 *m_panel;
    // The height of a one-line row in the font last measured.
    mutable QFont m_lineHeightFont;
    mutable int m_lineHeight = -1;
};
