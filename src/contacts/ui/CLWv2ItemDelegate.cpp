/*
 * Paints the rows of the contact list directly from model roles and gives them their heights.
 * sizeHint sets a row's height from a measured text line, and painting derives the avatar, text
 * sizes and positions from that height, so a change to one affects the other. paint finishes
 * headers and groups in branches of their own, hands message hits to paintMessage, and uses one
 * shared path for contacts, chats and search hits. In that path the badge and mention mark are
 * placed first, because the texts get only the room that is left.
 */
#include "CLWv2ItemDelegate.h"

#include "ContactListWidgetV2.h"
#include "ContactRowSpeech.h"
#include "Functions.h"
#include "Initials.h"
#include "KeyMark.h"
#include "Palette.h"
#include "Parameters.h"
#include "SharedDefaults.h"
#include "SnippetFit.h"
#include "TextScale.h"

#include <QIcon>
#include <QPainter>
#include <QTextLayout>

namespace {

// The panel's colours, gathered once per paint call. paint fills the fields by position, so their
// order here must match its initialiser.
struct Colors
{
    QColor bgSelected;
    QColor bgHover;
    QColor text1;
    QColor text1Selected;
    QColor text2;
    QColor text2Selected;
    QColor header;
    QColor headerBgHover;
};

// The size of a row's texts: a third of its avatar as drawn (the row's
// height less its margins), at the text scale.
int nameTextPixels(int rowHeight)
{
    // The row height already contains the text scale, so it is divided out before the fixed
    // margins of 24 are taken off, and applied again at the end. At scale 1 a 68-pixel row gives
    // an avatar of 68 - 24 = 44 and passes 44 / 3 = 14 to pixels().
    const qreal scale = QuorvelCommon::TextScale::factor();
    const int drawnAvatar = qRound(rowHeight / scale) - 24;
    // A row of 24 pixels or less would otherwise give zero or a negative number, and a font's
    // pixel size must be above 0.
    return QuorvelCommon::TextScale::pixels(qMax(1, drawnAvatar / 3));
}

QFont headerFont(const QStyleOptionViewItem &option, int height)
{
    QFont font = option.font;
    // sizeHint makes headers and groups two measured lines high, so half the height is one line
    // again.
    font.setPixelSize(qMax(1, height / 2));
    // On the 0 to 99 weight scale used here, 75 is bold and 50 is normal.
    font.setWeight(75);
    return font;
}

// The colours of a row, from the palette when it is painted: "admin:" under
// a chat's name, the unread badge behind its white count, the badge of a
// muted conversation and the mark of a mention of the user.
QColor adminColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("error"));
}
QColor badgeColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("danger"));
}
QColor mutedBadgeColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("mutedBadge"));
}
QColor mentionColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("accent"));
}
// An online contact's dot: it stands out 3:1 from the paper ring around it.
QColor presenceColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("accentText"));
}
QColor paperColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("paper"));
}
QColor onAccentColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("onAccent"));
}

// One picture file serves several states, since the colour is applied when it is drawn. `picture`
// is a file name inside the contact-list folder.
void drawTinted(QPainter *painter, const QString &picture, const QRect &rect, const QColor &color)
{
    QuorvelCommon::Functions::drawColoredImage(
        painter, SharedDefaults::picturePath(QStringLiteral("contact-list/") + picture), rect, color);
}

} // namespace

// Draws a full circle and a smaller one on top, so the border is the part left uncovered: a
// 44-pixel rectangle with border 2 gets an inner circle of 40. There is no pen, because a stroke
// would widen the circles, and the caller's pen and brush are restored.
void drawBorderedCircle(QPainter *painter, const QRect &rect, int border, const QColor &outer,
                        const QColor &inner)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(outer);
    painter->drawEllipse(QRectF(rect));
    painter->setBrush(inner);
    painter->drawEllipse(QRectF(rect.adjusted(border, border, -border, -border)));
    painter->restore();
}

CLWv2ItemDelegate::CLWv2ItemDelegate(ContactListWidgetV2 *panel)
    : m_panel(panel)
{
}

QString CLWv2ItemDelegate::initialsOf(const QString &name)
{
    // With a space, the first character and the one after the first space are used, so "Anna Maria
    // Berg" gives "AM". A name without a space, or with one at the very start, takes two leading
    // characters instead: "anna" gives "AN".
    const int space = name.indexOf(QLatin1Char(' '));
    if (space <= 0)
        return QuorvelCommon::Initials::leadingCharacters(name, 2).toUpper();
    return (QuorvelCommon::Initials::leadingCharacters(name, 1)
            + QuorvelCommon::Initials::leadingCharacters(name.mid(space + 1), 1))
        .toUpper();
}

QString CLWv2ItemDelegate::badgeText(int count)
{
    // 99 is still shown as it is and 100 becomes "99+", which limits the badge to three
    // characters.
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QSize CLWv2ItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int h = baseHeight(option, index);
    const int type = index.data(ContactListWidgetV2::TypeRole).toInt();
    // Rows are as wide as the list (it never scrolls sideways), so the width
    // is only a minimum; measuring every name's width would lay out the text
    // of every row on each rebuild.
    QSize size(1, h);
    // Headers and groups get two measured lines. For the other rows a line below 18 pixels is
    // multiplied by four, so 15 gives 60 and 17 gives 68; from 18 on the height no longer follows
    // the line but is 68 at the text scale.
    if (type == ContactListWidgetV2::GroupItem || type == ContactListWidgetV2::HeaderItem)
        size.setHeight(2 * h);
    else
        size.setHeight(h < 18 ? 4 * h : QuorvelCommon::TextScale::pixels(68));
    return size;
}

int CLWv2ItemDelegate::baseHeight(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height of a row of one text line depends on the font alone: it is
    // measured once per font. Other rows (a font of their own, line breaks)
    // are measured each time.
    const QString text = index.data(Qt::DisplayRole).toString();
    // Empty text, a font of its own, a decoration or a line break can each change the measured
    // height, so such a row must neither use the remembered height nor replace it.
    const bool oneLine = !text.isEmpty() && !index.data(Qt::FontRole).isValid()
        && !index.data(Qt::DecorationRole).isValid() && !text.contains(QLatin1Char('\n'))
        && !text.contains(QChar::LineSeparator);
    if (!oneLine)
        return QStyledItemDelegate::sizeHint(option, index).height();
    // A negative height means nothing has been measured yet. The font is remembered with the
    // height, so a changed list font forces a new measurement.
    if (m_lineHeight < 0 || option.font != m_lineHeightFont) {
        m_lineHeight = QStyledItemDelegate::sizeHint(option, index).height();
        m_lineHeightFont = option.font;
    }
    return m_lineHeight;
}

void CLWv2ItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    using Panel = ContactListWidgetV2;
    const int type = index.data(Panel::TypeRole).toInt();
    // Relies on UserItem being the lowest and MessageItem the highest row type; a type outside
    // that span is left unpainted. The return comes before save(), so it needs no restore().
    if (type < Panel::UserItem || type > Panel::MessageItem)
        return;
    const QString name = index.data(Qt::DisplayRole).toString();
    const bool favorites = index.data(Panel::FavoritesRole).toBool();
    const Colors c {m_panel->itemBgSelectedColor(), m_panel->itemBgHoverColor(),
                    m_panel->itemText1Color(),      m_panel->itemText1SelectedColor(),
                    m_panel->itemText2Color(),      m_panel->itemText2SelectedColor(),
                    m_panel->itemHeaderColor(),     m_panel->itemHeaderBgHoverColor()};

    // Each return below must call restore() first, or the next row would inherit this row's pen,
    // font and render hint.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const int top = r.top();
    const int left = r.left();
    const int w = r.width();
    const int h = r.height();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;

    if (type == Panel::HeaderItem) {
        if (hovered)
            painter->fillRect(r, c.headerBgHover);
        const QFont font = headerFont(option, h);
        const QFontMetrics metrics(font);
        const QRect textRect(left + 14, top, w - 28, h);
        const QString text = metrics.horizontalAdvance(name) > w - 28
            ? metrics.elidedText(name, Qt::ElideRight, w - 28)
            : name;
        painter->setFont(font);
        painter->setPen(c.header);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
        return;
    }

    if (type == Panel::GroupItem) {
        if (hovered)
            painter->fillRect(r, c.headerBgHover);
        // The picture is a square of 0.8 of the height. In a row 200 wide and 40 high it measures
        // 32, which leaves 200 - 28 - 32 = 140 for the name.
        const int picture = int(0.8 * h);
        const QFont font = headerFont(option, h);
        const QFontMetrics metrics(font);
        const int room = w - 28 - picture;
        int textWidth = metrics.horizontalAdvance(name);
        QString text = name;
        if (textWidth > room) {
            text = metrics.elidedText(name, Qt::ElideRight, room);
            // The picture is placed at the end of the text. Counting a cut name as filling the
            // whole room puts the picture exactly against the right margin of 14.
            textWidth = room;
        }
        painter->setFont(font);
        painter->setPen(c.header);
        painter->drawText(QRect(left + 14, top, room, h), Qt::AlignLeft | Qt::AlignVCenter, text);
        const bool expanded = index.data(Panel::ExpandedRole).toBool();
        drawTinted(painter,
                   expanded ? QStringLiteral("group_expended2.svg") : QStringLiteral("group_collapsed2.svg"),
                   QRect(left + 14 + textWidth, top + (h - picture) / 2, picture, picture), c.header);
        painter->restore();
        return;
    }

    if (type == Panel::MessageItem) {
        paintMessage(painter, option, index, selected, hovered);
        painter->restore();
        return;
    }

    // Contacts, chats and server hits.
    if (selected)
        painter->fillRect(r, c.bgSelected);
    else if (hovered)
        painter->fillRect(r, c.bgHover);
    // For a 68-pixel row s is 44 and d is 11. The avatar spans left + 14 to left + 58 and the dot
    // left + 46 to left + 57, so the dot sits in the lower right corner, one pixel short of both
    // edges.
    const int s = h - 24;
    const QRect avatar(left + 14, top + 12, s, s);
    const int d = s / 4;
    const QRect dot(left + 13 + s - d, top + 11 + s - d, d, d);
    QFont font = option.font;
    font.setPixelSize(nameTextPixels(h));
    font.setWeight(75);

    // The favourites row shows a picture instead of initials and gets no presence dot, even if it
    // is a contact row.
    if (favorites) {
        drawTinted(painter, QStringLiteral("favorites2.svg"), avatar, selected ? c.text1Selected : c.text1);
    } else {
        // The fill equals the background of a selected row, so there only the paper ring sets the
        // avatar apart.
        drawBorderedCircle(painter, avatar, 2, paperColour(), c.bgSelected);
        painter->setFont(font);
        painter->setPen(onAccentColour());
        painter->drawText(avatar, Qt::AlignHCenter | Qt::AlignVCenter, initialsOf(name));
        if (type == Panel::UserItem) {
            // Not by colour alone: online is a filled dot, offline a ring.
            const bool online = index.data(Panel::StatusRole).toInt() == 1;
            drawBorderedCircle(painter, dot, 2, paperColour(), online ? presenceColour() : c.header);
            if (!online) {
                // Inside the white edge (2 px), a third of what is left is the ring.
                const int hole = 2 + qMax(1, (dot.width() - 4) / 3);
                // In an 11-pixel dot the hole starts 2 + (11 - 4) / 3 = 4 pixels in, leaving a
                // 2-pixel ring around a 3-pixel centre. With border 0 and one colour this call
                // draws a plain disc.
                drawBorderedCircle(painter, dot.adjusted(hole, hole, -hole, -hole), 0, paperColour(),
                                   paperColour());
            }
        }
    }

    QColor nameColor = selected ? c.text1Selected : c.text1;
    // Only auth type 1 counts as authorised; a missing role reads as 0 and does not. Group chats
    // are excluded by their type and the favourites row by its flag.
    const bool unauthorised = (type == Panel::UserItem || type == Panel::SearchItem)
        && index.data(Panel::AuthTypeRole).toInt() != 1 && !favorites;
    if (!selected && unauthorised)
        nameColor = c.header;
    QString subtitle = index.data(Panel::SubtitleRole).toString();
    const bool hiddenLogins = m_panel->parameters()->getHiddenLogin();
    // Not by the muted colour alone: the second line says so too.
    if (unauthorised) {
        // While logins are hidden the word replaces the subtitle. The second line is drawn for
        // unauthorised rows even then, so appending the word would put the hidden text on screen.
        const QString word = ContactRowSpeech::tr("не авторизован");
        subtitle = subtitle.isEmpty() || hiddenLogins ? word : subtitle + QStringLiteral(" · ") + word;
    }
    // The unread badge at the right; the texts end before it.
    const int unread = index.data(Panel::UnreadRole).toInt();
    // A search hit gets no badge, whatever its unread role holds.
    const bool withBadge = (type == Panel::UserItem || type == Panel::ChatItem) && unread >= 1;
    QFont badgeFont = option.font;
    badgeFont.setWeight(75);
    badgeFont.setPixelSize(QuorvelCommon::TextScale::pixels(10));
    const QFontMetrics badgeMetrics(badgeFont);
    const QString badgeLabel = withBadge ? badgeText(unread) : QString();
    const int badgeTextWidth = badgeMetrics.horizontalAdvance(badgeLabel);
    // A label 20 pixels wide gives a badge from left + w - 44 that is 30 wide: 5 pixels of padding
    // on each side, ending 14 pixels before the row's edge like the texts of rows without a badge.
    const QRect badge(left + w - 24 - badgeTextWidth, top + (h - badgeMetrics.height()) / 2,
                      badgeTextWidth + 10, badgeMetrics.height());
    const int textLeft = left + s + 27;
    // "@" before the badge while an unread message mentions the user.
    const bool mentioned = withBadge && index.data(Panel::MentionRole).toBool();
    // As wide as it is high, so the ellipse drawn in it is a circle; it ends 4 pixels before the
    // badge.
    const QRect mention(badge.left() - badge.height() - 4, badge.top(), badge.height(), badge.height());
    const int textRight = mentioned ? mention.left() - 6 : withBadge ? badge.left() - 8 : left + w - 14;
    // In a very narrow list the avatar and badge can take more than the whole width; the room is
    // then 0 rather than negative.
    const int textRoom = qMax(0, textRight - textLeft);

    // Without a subtitle the name is centred over the avatar's full height; with one it keeps to
    // the upper half.
    const QRect nameRect(textLeft, top + 12, textRoom, subtitle.isEmpty() ? s : s / 2);
    painter->setFont(font);
    painter->setPen(nameColor);
    const QFontMetrics metrics(font);
    const KeyMark::Mark mark = KeyMark::Mark(index.data(Panel::KeyMarkRole).toInt());
    if (mark == KeyMark::None) {
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(name, Qt::ElideRight, nameRect.width()));
    } else {
        // The key's mark right after the name, the name elided to leave it room.
        const int markSize = qMax(8, qMin(16, nameRect.height()));
        // The 6 pixels cover the gap of 5 before the mark and one to spare. In a width of 200 with
        // a 16-pixel mark the name gets 178, so the mark ends at 178 + 5 + 16 = 199 at the latest.
        const QString shown
            = metrics.elidedText(name, Qt::ElideRight, qMax(0, nameRect.width() - markSize - 6));
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        const int x = nameRect.left() + metrics.horizontalAdvance(shown) + 5;
        QIcon(KeyMark::picture(mark))
            .paint(painter, QRect(x, nameRect.center().y() - markSize / 2, markSize, markSize));
    }

    // Group chats show their second line regardless of the login setting. Other rows show it while
    // logins are visible or when the row is unauthorised, and in that last case with hidden logins
    // the text is only the word set above.
    if (!subtitle.isEmpty() && (type == Panel::ChatItem || !hiddenLogins || unauthorised)) {
        QFont second = font;
        second.setWeight(50);
        const QRect secondRect(textLeft, top + 12 + s / 2, textRoom, s / 2);
        const QFontMetrics secondMetrics(second);
        painter->setFont(second);
        if (type == Panel::ChatItem) {
            painter->setPen(selected ? onAccentColour() : adminColour());
            subtitle = QStringLiteral("admin: ") + subtitle;
        } else {
            painter->setPen(selected ? c.text2Selected : c.text2);
        }
        // Elided after the prefix is added, so "admin: " counts towards the width.
        painter->drawText(secondRect, Qt::AlignLeft | Qt::AlignVCenter,
                          secondMetrics.elidedText(subtitle, Qt::ElideRight, secondRect.width()));
    }

    if (mentioned) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mentionColour());
        painter->drawEllipse(mention);
        painter->setFont(badgeFont);
        painter->setPen(onAccentColour());
        painter->drawText(mention, Qt::AlignCenter, QStringLiteral("@"));
    }
    if (withBadge) {
        painter->fillRect(badge, index.data(Panel::MutedRole).toBool() ? mutedBadgeColour() : badgeColour());
        painter->setFont(badgeFont);
        painter->setPen(onAccentColour());
        painter->drawText(badge, Qt::AlignCenter, badgeLabel);
    }
    painter->restore();
}

// Paints one found message: the author's initials, a first line with author, conversation and
// time, and a second with the snippet. It leaves pens and fonts changed, because paint calls it
// between its own save and restore.
void CLWv2ItemDelegate::paintMessage(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index, bool selected, bool hovered) const
{
    using Panel = ContactListWidgetV2;
    const QRect r = option.rect;
    if (selected)
        painter->fillRect(r, m_panel->itemBgSelectedColor());
    else if (hovered)
        painter->fillRect(r, m_panel->itemBgHoverColor());
    const QColor text1 = selected ? m_panel->itemText1SelectedColor() : m_panel->itemText1Color();
    const QColor text2 = selected ? m_panel->itemText2SelectedColor() : m_panel->itemText2Color();
    const int h = r.height();
    const int s = h - 24;
    const QRect avatar(r.left() + 14, r.top() + 12, s, s);
    const QString author = index.data(Qt::DisplayRole).toString();
    QFont bold = option.font;
    bold.setPixelSize(nameTextPixels(h));
    bold.setWeight(75);
    QFont plain = bold;
    plain.setWeight(50);
    drawBorderedCircle(painter, avatar, 2, paperColour(), m_panel->itemBgSelectedColor());
    painter->setFont(bold);
    painter->setPen(onAccentColour());
    painter->drawText(avatar, Qt::AlignHCenter | Qt::AlignVCenter, initialsOf(author));

    const int textLeft = r.left() + s + 27;
    // QRect::right() is left + width - 1, so a row 300 wide at 0 with s = 44 has 299 - 14 - 71 =
    // 214 pixels of room.
    const int room = r.right() - 14 - textLeft;
    // First line: who, where, and when at the right.
    const QString when = ContactRowSpeech::messageTime(index.data(Panel::LastMessageTimeRole).toDateTime());
    const QFontMetrics plainMetrics(plain);
    // The time is measured first and never shortened; the author and conversation share what
    // remains, less a gap of 8.
    const int whenWidth = plainMetrics.horizontalAdvance(when);
    painter->setFont(plain);
    painter->setPen(text2);
    painter->drawText(QRect(r.right() - 14 - whenWidth, r.top() + 12, whenWidth, s / 2),
                      Qt::AlignRight | Qt::AlignVCenter, when);
    const QString conversation = index.data(Panel::ConversationNameRole).toString();
    // The conversation is left out when it is empty or repeats the author, so "Anna · Anna" does
    // not appear.
    const QString who = conversation.isEmpty() || conversation == author
        ? author
        : author + QStringLiteral(" \u00B7 ") + conversation;
    const QFontMetrics boldMetrics(bold);
    painter->setFont(bold);
    painter->setPen(text1);
    painter->drawText(QRect(textLeft, r.top() + 12, room - whenWidth - 8, s / 2),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(who, Qt::ElideRight, qMax(0, room - whenWidth - 8)));

    // Second line: the text around the match, the matched words marked and in sight.
    QVector<QPoint> marks;
    // Each mark is a point used as a range: x is the first character and y the number of
    // characters.
    for (const QVariant &value : index.data(Panel::MarksRole).toList())
        marks.append(value.toPoint());
    // The fitted text can differ from the full subtitle, so the formats below must use the marks
    // returned with it and not the original ones.
    const SnippetFit::Fitted fitted
        = SnippetFit::fit(index.data(Panel::SubtitleRole).toString(), marks, plainMetrics, room);
    const QString &snippet = fitted.text;
    QVector<QTextLayout::FormatRange> formats;
    for (const QPoint &mark : fitted.marks) {
        const int start = mark.x();
        // A mark running past the end is cut: start 10 and length 8 in a 14-character snippet
        // leave 4. One that starts at or after the end comes out as 0 or less and is skipped.
        const int length = qMin(mark.y(), snippet.size() - start);
        if (start < 0 || length <= 0)
            continue;
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setFontWeight(QFont::Bold);
        range.format.setFontUnderline(true);
        range.format.setForeground(text1);
        formats.append(range);
    }
    QTextLayout layout(snippet, plain);
    // Formats and text option affect how the line is laid out, so both are set before
    // beginLayout().
    layout.setFormats(formats);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(room);
    layout.endLayout();
    painter->setPen(text2);
    const qreal lineTop = r.top() + 12 + s / 2 + (s / 2 - (line.isValid() ? line.height() : 0)) / 2;
    painter->save();
    // The snippet was fitted with the plain font's metrics, but marked words are drawn bold and
    // can be wider. The clip keeps any excess out of the margin, and the save around it ends the
    // clip with this line.
    painter->setClipRect(QRect(textLeft, r.top(), room, h));
    layout.draw(painter, QPointF(textLeft, lineTop));
    painter->restore();
}

#include "moc_CLWv2ItemDelegate.cpp"
