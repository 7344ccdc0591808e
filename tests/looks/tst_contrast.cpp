// The contrast of what the client draws, measured where it is drawn: the
// window signed in against the local server, every section and Settings page
// (a conversation open in Chats) drawn offscreen in the light, dark and
// high-contrast schemes. Each shown text is taken with the colour its widget
// or QML item paints it in (its opacity and its ancestors' applied) over the
// colour most of its box shows in the drawn window; each field's edge, check
// box and radio button with the pixels drawn for it against what is around
// it. WCAG 2.1 AA: 4.5:1 for text, 3:1 for large text (24 px, or 18.7 px
// bold) and for what shows where a control is.

#include "AdminSection.h"
#include "AppModule.h"
#include "AppSectionController.h"
#include "AppSectionInfo.h"
#include "AppSystemTray.h"
#include "AudioInput.h"
#include "CallObjects.h"
#include "CallWidget.h"
#include "CallsDirector.h"
#include "ChatSection.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "DemoDialog.h"
#include "DemoHistory.h"
#include "DemoOrganisation.h"
#include "DemoVault.h"
#include "DoubleWidget.h"
#include "ForwardDialog.h"
#include "HistoryCursor.h"
#include "MainWindow.h"
#include "MutedPlaceholders.h"
#include "Organisation.h"
#include "PaintRecord.h"
#include "Palette.h"
#include "SectionQmlTypes.h"
#include "Settings.h"
#include "SettingsSection.h"
#include "SharedDefaults.h"
#include "SyntheticAudioBackend.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "Wnd_Auth.h"
#include "ZKTextEdit.h"
#include "ZK_User.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QIdentityProxyModel>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace TestSupport;
using QuorvelCommon::Palette::Scheme;

namespace {

// The demo organisation, as the demo server starts: alice's vault and key
// pair, a group chat and a dialog with history.
const QString kLogin = QStringLiteral("alice");
const QString kPassword = QStringLiteral("alice-demo");
constexpr int kDemoChat = 100;
const QString kDemoChatName = QStringLiteral("Демо-команда");
const QString kDemoPeer = QStringLiteral("Борис Петров");
constexpr int kDemoPeerId = 2;
const QString kDemoRecord = QStringLiteral("Список дел");
constexpr int kWait = QuorvelTest::kEventWait;
constexpr qreal kText = 4.5;
constexpr qreal kLarge = 3.0;
constexpr qreal kControl = 3.0;

qreal luminance(const QColor &colour)
{
    static QHash<QRgb, qreal> known;
    const auto found = known.constFind(colour.rgb());
    if (found != known.constEnd())
        return *found;
    const auto channel
        = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const qreal value = 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
    known.insert(colour.rgb(), value);
    return value;
}

qreal contrast(const QColor &a, const QColor &b)
{
    const qreal one = luminance(a);
    const qreal two = luminance(b);
    return (qMax(one, two) + 0.05) / (qMin(one, two) + 0.05);
}

// The colour laid over what is under it at its alpha times opacity.
QColor over(const QColor &colour, const QColor &under, qreal opacity = 1.0)
{
    const qreal alpha = colour.alphaF() * opacity;
    return QColor::fromRgbF(colour.redF() * alpha + under.redF() * (1 - alpha),
                            colour.greenF() * alpha + under.greenF() * (1 - alpha),
                            colour.blueF() * alpha + under.blueF() * (1 - alpha));
}

// The colour most pixels of the box show (those of the colour `apart`, a
// text's, not counted: on a gradient no one colour of it outnumbers a text).
QColor commonColour(const QImage &image, const QRect &box, const QColor &apart = QColor())
{
    const QRect inside = box & image.rect();
    const QRgb skipped = apart.isValid() ? apart.rgb() | 0xff000000 : 0;
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if ((line[x] | 0xff000000) != skipped)
                ++counts[line[x] | 0xff000000];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// The colour most pixels of a ring `width` wide around the box show.
QColor aroundColour(const QImage &image, const QRect &box, int width = 4)
{
    const QRect outer = box.adjusted(-width, -width, width, width) & image.rect();
    QHash<QRgb, int> counts;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (!box.contains(x, y))
                ++counts[image.pixel(x, y) | 0xff000000];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return most < 0 ? commonColour(image, box) : QColor::fromRgb(best);
}

// The highest contrast any pixel of the box has against the colour.
qreal strongestAgainst(const QImage &image, const QRect &box, const QColor &against)
{
    qreal strongest = 1.0;
    const QRect inside = box & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = qMax(strongest, contrast(QColor::fromRgb(image.pixel(x, y)), against));
    }
    return strongest;
}

// The colour the text of the box is drawn in: the colour its widget's palette
// names where the box shows it, else (a style sheet's rule for a state such
// as :checked paints with a colour of its own) the drawn colour that stands
// out most from the background.
QColor drawnForeground(const QImage &image, const QRect &box, const QColor &bg, const QColor &named)
{
    const QRect inside = box & image.rect();
    int namedPixels = 0;
    QColor strongest = bg;
    qreal most = 1.0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000;
            if (named.isValid() && pixel == (named.rgb() | 0xff000000))
                ++namedPixels;
            const qreal ratio = contrast(QColor::fromRgb(pixel), bg);
            if (ratio > most) {
                most = ratio;
                strongest = QColor::fromRgb(pixel);
            }
        }
    }
    return namedPixels >= 3 ? named : strongest;
}

// How well the edge of the field in the box shows against what is around
// it: the line across it (a row or a column of the box) that stands out most
// along at least half its length, a line under it, around it or its whole
// filling.
qreal edgeContrast(const QImage &image, const QRect &box, const QColor &around)
{
    const QRect inside = box & image.rect();
    const auto median = [&](const QVector<qreal> &line) {
        QVector<qreal> sorted = line;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 1.0 : sorted.at(sorted.size() / 2);
    };
    qreal best = 1.0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        QVector<qreal> row;
        for (int x = inside.left(); x <= inside.right(); ++x)
            row << contrast(QColor::fromRgb(image.pixel(x, y)), around);
        best = qMax(best, median(row));
    }
    for (int x = inside.left(); x <= inside.right(); ++x) {
        QVector<qreal> column;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            column << contrast(QColor::fromRgb(image.pixel(x, y)), around);
        best = qMax(best, median(column));
    }
    return best;
}

bool isLarge(const QFont &font)
{
    const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return pixels >= 24 || (font.bold() && pixels >= 18.66);
}

QString pathOf(QObject *object)
{
    QStringList parts;
    for (; object; object = object->parent()) {
        static const QRegularExpression compiled(QStringLiteral("_QML(TYPE)?_\\d+$"));
        QString part = QString::fromLatin1(object->metaObject()->className()).remove(compiled);
        if (!object->objectName().isEmpty())
            part += QLatin1Char('#') + object->objectName();
        parts.prepend(part);
    }
    return parts.mid(qMax(0, parts.size() - 4)).join(QLatin1Char('/'));
}

// Every pair measured on one drawn window, and those below their bound.
struct Measure
{
    int pairs = 0;
    QStringList low;

    void pair(const QString &where, const QString &what, const QColor &fg, const QColor &bg, qreal bound)
    {
        ++pairs;
        const qreal ratio = contrast(fg, bg);
        if (ratio < bound - 0.005)
            low << QStringLiteral("%1: %2 %3 on %4 %5:1 (%6 needed)")
                       .arg(where, what, fg.name(), bg.name())
                       .arg(ratio, 0, 'f', 2)
                       .arg(bound, 0, 'f', 1);
    }

    void control(const QString &where, const QString &what, qreal ratio)
    {
        ++pairs;
        if (ratio < kControl - 0.005)
            low << QStringLiteral("%1: %2 %3:1 (3.0 needed)").arg(where, what).arg(ratio, 0, 'f', 2);
    }
};

QString shownText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->pixmap(Qt::ReturnByValue).isNull() == false || label->movie())
            return QString();
        QString text = label->text();
        if (Qt::mightBeRichText(text))
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return text.trimmed();
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text().trimmed();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return group->title().trimmed();
    return QString();
}

// Whether a style sheet over the widget gives it, by its name, a picture.
bool sheetNamesPicture(QWidget *widget)
{
    if (widget->objectName().isEmpty())
        return false;
    static const QString image = QStringLiteral("image:");
    const QString name = QLatin1Char('#') + widget->objectName();
    for (QWidget *up = widget; up; up = up->parentWidget()) {
        const QString sheet = up->styleSheet();
        for (int at = sheet.indexOf(name); at >= 0; at = sheet.indexOf(name, at + 1)) {
            const int rule = sheet.indexOf(QLatin1Char('{'), at);
            const int end = sheet.indexOf(QLatin1Char('}'), rule);
            if (rule >= 0 && end > rule && sheet.midRef(rule, end - rule).contains(image))
                return true;
        }
    }
    return false;
}

// The highest contrast a solid pixel of the button's picture (for its state)
// has against the colour.
qreal strongestOfPicture(QAbstractButton *button, const QColor &against)
{
    const QImage picture
        = button->icon()
              .pixmap(button->iconSize(), button->isEnabled() ? QIcon::Normal : QIcon::Disabled,
                      button->isChecked() ? QIcon::On : QIcon::Off)
              .toImage()
              .convertToFormat(QImage::Format_ARGB32);
    qreal strongest = 1.0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAlpha(pixel) > 200)
                strongest = qMax(strongest, contrast(QColor::fromRgb(pixel), against));
        }
    }
    return strongest;
}

// The rows of a list drawn by Qt's own delegate (a picker, a chooser): each
// row's text in what it is drawn in against what the row stands on. Rows a
// delegate of ours paints are held to the palette's pairs instead.
void measureRows(QAbstractItemView *view, QWidget *window, const QImage &drawn, Measure &measure)
{
    if (view->itemDelegate()->metaObject() != &QStyledItemDelegate::staticMetaObject || !view->model())
        return;
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        const QRect rect = view->visualRect(index) & shown;
        const QString text = index.data(Qt::DisplayRole).toString().trimmed();
        if (rect.height() < 4 || text.isEmpty())
            continue;
        const QRect box = rect.translated(view->viewport()->mapTo(window, QPoint()));
        const QColor bg = commonColour(drawn, box);
        measure.pair(pathOf(view), QStringLiteral("row \"%1\"").arg(text.left(30)),
                     drawnForeground(drawn, box, bg, QColor()), bg, kText);
        // A row's tick box: where it is shows, ticked or not.
        if (index.flags() & Qt::ItemIsUserCheckable) {
            QStyleOptionViewItem option;
            option.initFrom(view->viewport());
            option.rect = view->visualRect(index);
            option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            option.text = text;
            option.checkState = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
            const QRect mark = view->style()
                                   ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view)
                                   .translated(view->viewport()->mapTo(window, QPoint()));
            measure.control(pathOf(view), QStringLiteral("row \"%1\" tick box").arg(text.left(30)),
                            strongestAgainst(drawn, mark, commonColour(drawn, box)));
        }
    }
}

// Whether the colour shows among the box's pixels (a text painted there and
// not covered since).
bool shows(const QImage &image, const QRect &box, const QColor &colour)
{
    const QRect inside = box & image.rect();
    int found = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAbs(qRed(pixel) - colour.red()) <= 10 && qAbs(qGreen(pixel) - colour.green()) <= 10
                && qAbs(qBlue(pixel) - colour.blue()) <= 10 && ++found >= 3)
                return true;
        }
    }
    return false;
}

// What a widget or a delegate painted itself, measured on the pixels it
// made: each text in its pen's colour over what its line stands on, each
// small picture and mark (a presence dot) against what is around it.
void measureRecord(const PaintRecord &record, const QPoint &origin, const QImage &drawn, const QRegion &shown,
                   const QString &where, Measure &measure)
{
    for (const PaintRecord::Text &text : record.texts) {
        const QRect box = text.box.toAlignedRect().translated(origin) & drawn.rect();
        if (box.width() < 3 || box.height() < 3 || !shown.contains(box.center())
            || text.colour.alphaF() < 0.05)
            continue;
        QColor bg = commonColour(drawn, box);
        if (text.colour.alpha() == 255)
            bg = commonColour(drawn, box, text.colour);
        const QColor fg = over(text.colour, bg);
        if (!shows(drawn, box, fg))
            continue;
        measure.pair(where, QStringLiteral("painted \"%1\"").arg(text.text.left(30)), fg, bg,
                     isLarge(text.font) ? kLarge : kText);
    }
    // The colour most of a picture's solid pixels have.
    const auto bodyOf = [](const QImage &source) {
        const QImage image = source.convertToFormat(QImage::Format_ARGB32);
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) > 200)
                    ++counts[pixel | 0xff000000];
            }
        }
        QRgb best = 0;
        int most = 0;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        }
        return most > 0 ? QColor::fromRgb(best) : QColor();
    };
    const auto picture = [&](const QRectF &painted, int smallest, const QString &what, const QColor &body) {
        const QRect box = painted.toAlignedRect().translated(origin) & drawn.rect();
        if (box.width() < smallest || box.height() < smallest || box.width() > 64 || box.height() > 64
            || !shown.contains(box.center()))
            return;
        const QColor around = aroundColour(drawn, box);
        measure.control(where, QStringLiteral("%1 at %2,%3").arg(what).arg(box.x()).arg(box.y()),
                        strongestAgainst(drawn, box, around));
        // A picture of two colours (an arrow with a line cut into it) shows
        // its shape by the colour most of it is drawn in.
        if (body.isValid() && shows(drawn, box, body)) {
            // What the picture stands on: what its box shows besides it (a
            // tick on the box's filling, an arrow on the page).
            const QColor under = commonColour(drawn, box, body);
            measure.pair(where, QStringLiteral("%1 at %2,%3, its shape").arg(what).arg(box.x()).arg(box.y()),
                         body, under, kControl);
        }
    };
    // A picture a text is painted on (an avatar's disc under its initials)
    // is that text's background, measured with the text.
    const auto underText = [&record](const QRectF &box) {
        return std::any_of(record.texts.begin(), record.texts.end(),
                           [&box](const PaintRecord::Text &text) { return box.contains(text.box.center()); });
    };
    for (const PaintRecord::Picture &painted : record.pictures)
        picture(painted.box, 8, QStringLiteral("painted picture"),
                underText(painted.box) ? QColor() : bodyOf(painted.image));
    for (const QRectF &mark : record.marks)
        picture(mark, 4, QStringLiteral("painted mark"), QColor());
}

// What the widget paints itself (its children apart), as recorded.
void measurePainted(QWidget *widget, QWidget *window, const QImage &drawn, Measure &measure)
{
    PaintRecord record(widget->size());
    {
        QPainter painter(&record);
        widget->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    const QPoint origin = widget->mapTo(window, QPoint());
    measureRecord(record, origin, drawn, widget->visibleRegion().translated(origin), pathOf(widget), measure);
}

// The model's rows with some of their data set otherwise: a row in a state
// the demo does not bring about (unread, mentioned, muted, online).
class RowState : public QIdentityProxyModel
{
public:
    QHash<int, QVariant> set;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto found = set.constFind(role);
        return found != set.constEnd() ? *found : QIdentityProxyModel::data(index, role);
    }
};

// The Chats list's first rows painted by its delegate in each state a person
// meets them in: as they are, under the pointer and chosen; read, unread,
// mentioning the user and muted; a contact online and one offline and not
// authorised; on what the list stands on in the drawn window.
void measureChatRows(ContactListWidgetV2 *list, QWidget *window, const QImage &drawn, Measure &measure)
{
    using Panel = ContactListWidgetV2;
    QListView *view = list->listView();
    if (!view->model())
        return;
    const QColor under
        = commonColour(drawn, QRect(view->viewport()->mapTo(window, QPoint()), view->viewport()->size()));
    RowState states;
    states.setSourceModel(view->model());
    struct Marks
    {
        int unread;
        bool mention;
        bool muted;
        const char *what;
    };
    const Marks allMarks[] = {{0, false, false, "read"},
                              {3, false, false, "unread"},
                              {3, true, false, "mentioned"},
                              {3, false, true, "muted"}};
    const char *looks[] = {"plain", "hovered", "chosen"};
    for (int row = 0; row < qMin(6, states.rowCount()); ++row) {
        const QModelIndex source = view->model()->index(row, 0);
        const int type = source.data(Panel::TypeRole).toInt();
        const QSize size = view->visualRect(source).size();
        if ((type != Panel::UserItem && type != Panel::ChatItem) || size.height() < 8)
            continue;
        for (const Marks &marks : allMarks) {
            for (int look = 0; look < 3; ++look) {
                for (const bool online : {true, false}) {
                    if (!online && type != Panel::UserItem)
                        continue;
                    states.set = {{Panel::UnreadRole, marks.unread},
                                  {Panel::MentionRole, marks.mention},
                                  {Panel::MutedRole, marks.muted},
                                  {Panel::StatusRole, online ? 1 : 0},
                                  {Panel::AuthTypeRole, online ? 1 : 0}};
                    const QModelIndex index = states.index(row, 0);
                    QStyleOptionViewItem option;
                    option.initFrom(view->viewport());
                    option.font = view->font();
                    option.rect = QRect(QPoint(), size);
                    option.state
                        &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
                    if (look == 1)
                        option.state |= QStyle::State_MouseOver;
                    if (look == 2)
                        option.state |= QStyle::State_Selected;
                    QImage canvas(size, QImage::Format_RGB32);
                    canvas.fill(under);
                    {
                        QPainter painter(&canvas);
                        view->itemDelegate()->paint(&painter, option, index);
                    }
                    PaintRecord record(size);
                    {
                        QPainter painter(&record);
                        view->itemDelegate()->paint(&painter, option, index);
                    }
                    const QString where = QStringLiteral("chat row \"%1\" %2 %3%4")
                                              .arg(source.data(Qt::DisplayRole).toString().left(20),
                                                   QLatin1String(looks[look]), QLatin1String(marks.what),
                                                   type == Panel::UserItem
                                                       ? (online ? QStringLiteral(" online")
                                                                 : QStringLiteral(" offline, not authorised"))
                                                       : QString());
                    if (!qEnvironmentVariableIsEmpty("QUORVEL_SHOT_DIR") && row == 0)
                        canvas.save(
                            qEnvironmentVariable("QUORVEL_SHOT_DIR")
                            + QStringLiteral("/row-%1-%2-%3-%4.png")
                                  .arg(QuorvelCommon::Palette::schemeName(QuorvelCommon::Palette::scheme()),
                                       QLatin1String(looks[look]), QLatin1String(marks.what),
                                       online ? QStringLiteral("online") : QStringLiteral("offline")));
                    measureRecord(record, QPoint(), canvas, QRegion(canvas.rect()), where, measure);
                }
            }
        }
    }
}

// A menu's entries: their text against what the entry stands on.
void measureMenu(QMenu *menu, const QImage &drawn, Measure &measure)
{
    for (QAction *action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator() || action->text().isEmpty())
            continue;
        const QRect box = menu->actionGeometry(action);
        const QColor bg = commonColour(drawn, box);
        const QColor named = menu->palette().color(
            action->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        measure.pair(pathOf(menu), QStringLiteral("entry \"%1\"").arg(action->text().left(30)),
                     drawnForeground(drawn, box, bg, named), bg, kText);
    }
}

void measureWidgets(QWidget *window, const QImage &drawn, Measure &measure)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // A dialog made by a widget of the window is a window of its own.
        if (!widget->isVisible() || !widget->isEnabled() || widget->visibleRegion().isEmpty()
            || widget->window() != window)
            continue;
        const QRect box = widget->visibleRegion().boundingRect().translated(widget->mapTo(window, QPoint()));
        if (box.width() < 4 || box.height() < 4)
            continue;
        // Under a bar laid over it (the find bar over the history) it does
        // not show.
        if (QWidget *hit = window->childAt(box.center());
            hit && hit != widget && !widget->isAncestorOf(hit) && !hit->isAncestorOf(widget))
            continue;
        const QString where = pathOf(widget);
        const QColor bg = commonColour(drawn, box);
        const QString text = shownText(widget);
        if (!text.isEmpty()) {
            // A button's rule for its state (:checked, :hover) paints with a
            // colour of its own: what it drew counts.
            const QColor named = over(widget->palette().color(widget->foregroundRole()), bg);
            const QColor fg = qobject_cast<QAbstractButton *>(widget)
                ? drawnForeground(drawn, box, bg, QColor())
                : drawnForeground(drawn, box, bg, named);
            measure.pair(where, QStringLiteral("\"%1\"").arg(text.left(30)), fg, bg,
                         isLarge(widget->font()) ? kLarge : kText);
        }
        // A push button whose filling is near what is around it shows where
        // it is by its edge alone (one filled in a colour of its own, by its
        // filling; a flat one, a link, by its text).
        if (auto *push = qobject_cast<QPushButton *>(widget); push && !push->isFlat()) {
            const QColor around = aroundColour(drawn, box);
            if (contrast(bg, around) < 1.5)
                measure.control(where, QStringLiteral("the button's edge"), edgeContrast(drawn, box, around));
        }
        auto *edit = qobject_cast<QLineEdit *>(widget);
        // A spin box's or combo box's field is drawn by the box around it.
        const bool inBox = edit
            && (qobject_cast<QAbstractSpinBox *>(widget->parentWidget())
                || qobject_cast<QComboBox *>(widget->parentWidget()));
        auto *spin = qobject_cast<QAbstractSpinBox *>(widget);
        if ((edit && !edit->isReadOnly() && !inBox) || (spin && !spin->isReadOnly())) {
            const qreal edge = edgeContrast(drawn, box, aroundColour(drawn, box));
            measure.control(where, QStringLiteral("the field's edge"), edge);
        }
        if (edit && !edit->isReadOnly()) {
            if (!edit->text().isEmpty())
                measure.pair(where, QStringLiteral("typed text"), edit->palette().color(QPalette::Text), bg,
                             kText);
            else if (!edit->placeholderText().isEmpty())
                measure.pair(where, QStringLiteral("placeholder"), MutedPlaceholders::colour(), bg, kText);
        }
        if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
            if (!edit->isReadOnly() && !edit->toPlainText().isEmpty())
                measure.pair(where, QStringLiteral("typed text"), edit->palette().color(QPalette::Text),
                             commonColour(drawn, box), kText);
        }
        // A picture that is the control (a button with no text) or says
        // what a question is about (a message box's icon): 3:1 for what is
        // drawn of it against what it stands on.
        auto *pictureButton = qobject_cast<QAbstractButton *>(widget);
        auto *toolButton = qobject_cast<QToolButton *>(widget);
        const bool iconOnly = pictureButton && text.isEmpty()
            && (!pictureButton->icon().isNull() || (toolButton && toolButton->arrowType() != Qt::NoArrow));
        const bool boxIcon = widget->objectName() == QLatin1String("qt_msgboxex_icon_label")
            && !static_cast<QLabel *>(widget)->pixmap(Qt::ReturnByValue).isNull();
        if (iconOnly || boxIcon)
            measure.control(where, QStringLiteral("the picture"), strongestAgainst(drawn, box, bg));
        // A label or a button with neither text nor picture of its own shows
        // the picture its style sheet names (a field's icon): what is drawn
        // above the line it may have under it.
        auto *label = qobject_cast<QLabel *>(widget);
        const bool sheetPicture = text.isEmpty()
            && !widget->styleSheet().contains(QLatin1String("background"))
            && ((label && label->text().isEmpty() && label->pixmap(Qt::ReturnByValue).isNull()
                 && !label->movie()
                 && (widget->objectName().endsWith(QLatin1String("Icon")) || sheetNamesPicture(widget)))
                || (pictureButton && pictureButton->icon().isNull() && !toolButton));
        if (sheetPicture)
            measure.control(where, QStringLiteral("the picture from the style sheet"),
                            strongestAgainst(drawn, box.adjusted(0, 0, 0, -3), bg));
        // Beside a text the picture is measured as the button draws it: its
        // pixmap for the button's state, its solid pixels against the button.
        if (pictureButton && !text.isEmpty() && !pictureButton->icon().isNull())
            measure.control(where, QStringLiteral("the picture beside \"%1\"").arg(text.left(30)),
                            strongestOfPicture(pictureButton, bg));
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            measureRows(view, window, drawn, measure);
        if (auto *list = qobject_cast<ContactListWidgetV2 *>(widget))
            measureChatRows(list, window, drawn, measure);
        if (!qobject_cast<QQuickWidget *>(widget))
            measurePainted(widget, window, drawn, measure);
        const bool radio = qobject_cast<QRadioButton *>(widget);
        if (radio || qobject_cast<QCheckBox *>(widget)) {
            auto *button = static_cast<QAbstractButton *>(widget);
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect mark
                = widget->style()
                      ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                       &option, widget)
                      .translated(widget->mapTo(window, QPoint()));
            measure.control(where,
                            radio ? QStringLiteral("the radio button's edge")
                                  : QStringLiteral("the check box's edge"),
                            strongestAgainst(drawn, mark, bg));
        }
    }
}

qreal opacityOf(QQuickItem *item)
{
    qreal opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

void measureQml(QWidget *window, const QImage &drawn, Measure &measure)
{
    for (auto *page : window->findChildren<QQuickWidget *>()) {
        if (!page->isVisible() || !page->rootObject() || page->visibleRegion().isEmpty())
            continue;
        const QRect pageBox = page->visibleRegion().boundingRect().translated(page->mapTo(window, QPoint()));
        const QPoint origin = page->mapTo(window, QPoint());
        // A popup open (a message, a menu) covers the page: what is under
        // it is out of reach until it closes.
        QQuickItem *content = page->quickWindow()->contentItem();
        QQuickItem *overlay = nullptr;
        for (QQuickItem *child : content->childItems()) {
            if (child->inherits("QQuickOverlay") && child->isVisible() && !child->childItems().isEmpty())
                overlay = child;
        }
        // The page stands on a colour of the scheme, not on a white of its
        // own (a popup open dims it).
        const QColor under = commonColour(drawn, pageBox);
        bool ofTheScheme = overlay;
        for (const char *role : {"paper", "panel", "bubble", "accentSoft", "accent", "separator"})
            ofTheScheme = ofTheScheme || under == QuorvelCommon::Palette::colour(QLatin1String(role));
        ++measure.pairs;
        if (!ofTheScheme)
            measure.low << QStringLiteral("%1: the page stands on %2, no colour of the scheme")
                               .arg(pathOf(page), under.name());
        QList<QQuickItem *> items {overlay ? overlay : content};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeFirst();
            if (!item->isVisible() || opacityOf(item) < 0.02)
                continue;
            items += item->childItems();
            const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const QRect box = scene.toAlignedRect().translated(origin) & pageBox;
            if (box.width() < 4 || box.height() < 4)
                continue;
            const QString where = pathOf(item);
            const QByteArray type = item->metaObject()->className();
            const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput")
                || item->inherits("QQuickTextEdit");
            const QString text = item->property("text").toString().trimmed();
            const QVariant colour = item->property("color");
            if (isText && !text.isEmpty() && colour.canConvert<QColor>() && item->isEnabled()
                && item->property("echoMode").toInt() == 0) {
                const QColor bg = commonColour(drawn, box);
                measure.pair(where, QStringLiteral("\"%1\"").arg(text.left(30)),
                             over(colour.value<QColor>(), bg, opacityOf(item)), bg,
                             isLarge(item->property("font").value<QFont>()) ? kLarge : kText);
            }
            // A small picture (an icon of a button, of the section bar): what
            // is drawn of it against what it stands on.
            // The section bar's other entries are live though their icons
            // are items switched off (drawn muted).
            bool inSectionBar = false;
            for (QQuickItem *up = item; up && !inSectionBar; up = up->parentItem())
                inSectionBar = up->objectName() == QLatin1String("sectionEntry");
            if (item->inherits("QQuickImage") && (item->isEnabled() || inSectionBar) && box.width() <= 48
                && box.height() <= 48 && item->property("status").toInt() == 1) {
                measure.control(where,
                                QStringLiteral("the picture %1").arg(item->property("source").toString()),
                                strongestAgainst(drawn, box, aroundColour(drawn, box)));
            }
            // A check box's mark against what is around it.
            if (type.contains("CheckBox") && item->isEnabled()) {
                if (auto *mark = item->property("indicator").value<QQuickItem *>()) {
                    const QRect markBox = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()))
                                              .toAlignedRect()
                                              .translated(origin);
                    measure.control(where, QStringLiteral("the check box's edge"),
                                    strongestAgainst(drawn, markBox, aroundColour(drawn, markBox)));
                }
            }
            // The line under a field: a thin rectangle across the field.
            if ((type.startsWith("TextField") || type.startsWith("InputFrame")
                 || type.startsWith("PasswordField") || type.startsWith("SearchField"))
                && item->isEnabled()) {
                bool lined = false;
                for (QQuickItem *child : item->childItems()) {
                    if (!child->inherits("QQuickRectangle") || !child->isVisible() || child->height() > 3
                        || child->width() < item->width() / 2)
                        continue;
                    lined = true;
                    const QRect lineBox = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()))
                                              .toAlignedRect()
                                              .translated(origin);
                    const QColor around = aroundColour(drawn, lineBox, 3);
                    measure.pair(where, QStringLiteral("the field's line"),
                                 over(child->property("color").value<QColor>(), around, opacityOf(child)),
                                 around, kControl);
                }
                if (!lined)
                    measure.control(where, QStringLiteral("the field's line (none)"), 1.0);
            }
        }
    }
}

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

    SyntheticAudioBackend m_devices;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_folder;
    MutedPlaceholders m_placeholders;

    static QuorvelSettings::Settings *settings() { return QuorvelSettings::Settings::getInstance(); }

    bool signIn()
    {
        settings()->addServer(m_server->address());
        settings()->setLastConnectedServer(QStringLiteral("wss://") + m_server->address());
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1280, 800);
        m_window->show();
        if (!QTest::qWaitFor([&] { return m_window->currentPage() == m_window->authPage(); }, kWait))
            return false;
        measureWindow(QStringLiteral("sign-in"));
        Q_EMIT m_window->authPage()->loginData(kLogin, kPassword);
        return QTest::qWaitFor(
            [&] {
                return m_window->sessionState() == MainWindow::SessionStarted && m_window->workspace()
                    && m_window->currentPage() == m_window->workspace();
            },
            kWait);
    }

    QStringList m_low;
    int m_pairs = 0;

    bool popupOpen() const
    {
        for (auto *page : m_window->findChildren<QQuickWidget *>()) {
            if (!page->isVisible())
                continue;
            for (QQuickItem *child : page->quickWindow()->contentItem()->childItems()) {
                if (child->inherits("QQuickOverlay") && child->isVisible() && !child->childItems().isEmpty())
                    return true;
            }
        }
        return false;
    }

    void measureWindow(const QString &place)
    {
        // Pages built or restyled a moment ago draw at the next turn; a popup
        // that closes by itself (a success message) is let go first.
        QTest::qWait(300);
        // One that stays open is measured as it covers the page.
        const bool closed = QTest::qWaitFor([this] { return !popupOpen(); }, 2000);
        Q_UNUSED(closed)
        measureShown(m_window.get(), place);
    }

    // Measures a window of its own (a menu, a dialog, the call window) or
    // the main window as it is drawn now.
    void measureShown(QWidget *top, const QString &place)
    {
        QCoreApplication::processEvents();
        const QImage drawn = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (!qEnvironmentVariableIsEmpty("QUORVEL_SHOT_DIR"))
            drawn.save(qEnvironmentVariable("QUORVEL_SHOT_DIR")
                       + QStringLiteral("/contrast-%1-%2.png")
                             .arg(QuorvelCommon::Palette::schemeName(QuorvelCommon::Palette::scheme()))
                             .arg(QString(place).replace(QLatin1Char(':'), QLatin1Char('-'))));
        Measure measure;
        if (auto *menu = qobject_cast<QMenu *>(top))
            measureMenu(menu, drawn, measure);
        measureWidgets(top, drawn, measure);
        measureQml(top, drawn, measure);
        m_pairs += measure.pairs;
        for (const QString &line : qAsConst(measure.low))
            m_low << place + QLatin1Char(' ') + line;
    }

    // Opens the conversation of that name from the Chats list, as a click
    // and Return would, and waits for its history to show.
    bool openConversation(const QString &name)
    {
        QListView *rows = nullptr;
        for (auto *list : m_window->workspace()->findChildren<ContactListWidgetV2 *>()) {
            if (list->isVisible())
                rows = list->listView();
        }
        if (!rows)
            return false;
        QModelIndex found;
        const bool listed = QTest::qWaitFor(
            [&] {
                found = rows->model()
                            ->match(rows->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchStartsWith)
                            .value(0);
                return found.isValid();
            },
            kWait);
        if (!listed)
            return false;
        rows->setCurrentIndex(found);
        QTest::keyClick(rows, Qt::Key_Return);
        return QTest::qWaitFor(
            [&] {
                const QList<ChatView *> views = m_window->workspace()->findChildren<ChatView *>();
                return std::any_of(views.begin(), views.end(), [](ChatView *view) {
                    return view->isVisible() && view->loadingScreenState() == ChatView::Loaded;
                });
            },
            kWait);
    }

    // Clicks the QML text item showing `text` on a page on show, as a person
    // does; false when none shows it.
    bool clickQmlText(const QString &text)
    {
        for (auto *page : m_window->findChildren<QQuickWidget *>()) {
            if (!page->isVisible() || !page->rootObject())
                continue;
            QList<QQuickItem *> items {page->rootObject()};
            while (!items.isEmpty()) {
                QQuickItem *item = items.takeFirst();
                if (!item->isVisible())
                    continue;
                items += item->childItems();
                if (item->inherits("QQuickText") && item->property("text").toString() == text) {
                    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                    QTest::mouseClick(page, Qt::LeftButton, {}, centre.toPoint());
                    return true;
                }
            }
        }
        return false;
    }

    void walkEverySection()
    {
        AppSectionController *controller = m_window->workspace()->controller();
        ChatSection *chats = m_window->workspace()->chatsSection();
        for (int section = 0; section < controller->infos().count(); ++section) {
            controller->setCurrent(controller->infos().at(section)->id());
            SettingsSection *settingsSection = m_window->workspace()->settingsSection();
            QStackedWidget *settingsPages = settingsSection->pages();
            const bool isSettings = settingsPages->isVisible();
            if (isSettings) {
                settingsSection->securityPage();
                settingsSection->languagePage();
                settingsSection->callsPage();
            }
            if (controller->current() == chats->id()) {
                for (const QString &name : {kDemoChatName, kDemoPeer}) {
                    if (openConversation(name))
                        measureWindow(QStringLiteral("section %1 %2").arg(section).arg(name));
                    else
                        m_low << QStringLiteral("%1 did not open in Chats").arg(name);
                }
                continue;
            }
            for (int page = 0; page < (isSettings ? settingsPages->count() : 1); ++page) {
                if (isSettings)
                    settingsPages->setCurrentIndex(page);
                QCoreApplication::processEvents();
                measureWindow(QStringLiteral("section %1 page %2").arg(section).arg(page));
            }
            // Notes: a record of the demo vault open, its fields and labels.
            if (clickQmlText(kDemoRecord)) {
                QTest::qWait(500);
                measureWindow(QStringLiteral("section %1 %2").arg(section).arg(kDemoRecord));
            }
        }
    }

    template<typename T> T *shownChild() const
    {
        for (T *child : m_window->findChildren<T *>()) {
            if (child->isVisible())
                return child;
        }
        return nullptr;
    }

    template<typename T> T *shownWindow() const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<T *>(top); found && found->isVisible())
                return found;
        }
        return nullptr;
    }

    // The message menu, opened from the keyboard on the message `up` rows
    // above the last.
    QMenu *openMessageMenu(int up)
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        auto *view = shownChild<ChatView>();
        if (!view)
            return nullptr;
        HistoryCursor *cursor = view->cursor();
        cursor->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cursor, Qt::Key_End);
        for (int step = 0; step < up; ++step)
            QTest::keyClick(cursor, Qt::Key_Up);
        QTest::keyClick(cursor, Qt::Key_Menu);
        QMenu *menu = nullptr;
        const bool open = QTest::qWaitFor(
            [&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 1000);
        return open ? menu : nullptr;
    }

    static QAction *entry(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // The dialog with the demo peer: the find bar, the message menu, the
    // forward dialog and the question before a message is deleted.
    void walkDialog()
    {
        if (!openConversation(kDemoPeer)) {
            m_low << QStringLiteral("%1 did not open in Chats").arg(kDemoPeer);
            return;
        }
        auto *view = shownChild<ChatView>();
        view->cursor()->setFocus(Qt::TabFocusReason);
        if (m_window->workspace()->hub().openFindBar(view->cursor())) {
            if (auto *field = view->findChild<QLineEdit *>(QStringLiteral("conversationFindField"))) {
                field->setText(QStringLiteral("а"));
                QTest::qWait(600);
            }
            measureWindow(QStringLiteral("find bar"));
            if (QWidget *focus = QApplication::focusWidget())
                QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            m_low << QStringLiteral("the find bar did not open");
        }

        // From the last message up (a call's row has no menu): the user's
        // own message asks before it is deleted for everyone, an earlier one
        // is forwarded.
        const QString remove = QCoreApplication::translate("QObject", "Удалить для всех");
        const QString forward = QCoreApplication::translate("QObject", "Переслать");
        bool asked = false;
        bool forwarded = false;
        for (int up = 0; up < 8 && !forwarded; ++up) {
            QMenu *menu = openMessageMenu(up);
            if (!menu)
                continue;
            measureShown(menu, QStringLiteral("message menu"));
            if (QAction *action = entry(menu, remove); action && !asked) {
                action->trigger();
                menu->close();
                QMessageBox *box = nullptr;
                asked = QTest::qWaitFor([&] { return (box = shownWindow<QMessageBox>()); }, kWait);
                if (asked) {
                    measureShown(box, QStringLiteral("question"));
                    box->reject();
                }
                continue;
            }
            QAction *action = entry(menu, forward);
            if (!action || !asked) {
                menu->close();
                continue;
            }
            action->trigger();
            menu->close();
            ForwardDialog *chooser = nullptr;
            forwarded = QTest::qWaitFor([&] { return (chooser = shownWindow<ForwardDialog>()); }, kWait);
            if (forwarded) {
                // One conversation ticked, as a person leaves it before forwarding.
                chooser->list()->setCurrentIndex(chooser->list()->model()->index(0, 0));
                QTest::keyClick(chooser->list(), Qt::Key_Space);
                measureShown(chooser, QStringLiteral("forward dialog"));
                chooser->reject();
            }
        }
        if (!asked)
            m_low << QStringLiteral("no question before deleting a message");
        if (!forwarded)
            m_low << QStringLiteral("the forward dialog did not open");
    }

    // The demo group chat: the member picker over the editor and the
    // chat's page with its members.
    void walkGroupChat()
    {
        if (!openConversation(kDemoChatName)) {
            m_low << QStringLiteral("%1 did not open in Chats").arg(kDemoChatName);
            return;
        }
        ChatWidget *chat = nullptr;
        if (!QTest::qWaitFor([&] { return (chat = shownChild<ChatWidget>()); }, kWait)) {
            m_low << QStringLiteral("%1 did not show").arg(kDemoChatName);
            return;
        }
        chat->editor()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(chat->editor(), QStringLiteral("@"));
        auto *picker = m_window->findChild<QListWidget *>(QStringLiteral("mentionPicker"));
        if (picker && picker->isVisible())
            measureWindow(QStringLiteral("mention picker"));
        else
            m_low << QStringLiteral("the mention picker did not open");
        QTest::keyClick(chat->editor(), Qt::Key_Escape);
        chat->editor()->clear();

        chat->openChatInfo();
        measureWindow(QStringLiteral("chat members"));
        chat->closeChatInfo();

        // The Chats row's menu, on the chat's row.
        auto *list = shownChild<ContactListWidgetV2>();
        QListView *rows = list->listView();
        list->contextMenuShow(rows->currentIndex(),
                              rows->mapToGlobal(rows->visualRect(rows->currentIndex()).center()));
        if (list->contextMenu()->isVisible())
            measureShown(list->contextMenu(), QStringLiteral("row menu"));
        else
            m_low << QStringLiteral("the row menu did not open");
        list->contextMenu()->close();
    }

    // The tray's menu as a right click on the icon shows it.
    void walkTrayMenu()
    {
        QMenu *menu = static_cast<QSystemTrayIcon *>(m_window->tray())->contextMenu();
        menu->popup(QPoint(200, 200));
        if (QTest::qWaitFor([menu] { return menu->isVisible(); }, kWait))
            measureShown(menu, QStringLiteral("tray menu"));
        else
            m_low << QStringLiteral("the tray menu did not open");
        menu->close();
    }

    // Administration: a user chosen in the tree, their page open, then the
    // invitation over it.
    void walkAdministration()
    {
        AppSectionController *controller = m_window->workspace()->controller();
        AdminSection *admin = m_window->workspace()->adminSection();
        if (!admin) {
            m_low << QStringLiteral("no Administration");
            return;
        }
        controller->setCurrent(admin->id());
        QTest::qWait(300);
        const bool shown = QTest::qWaitFor([this] { return clickQmlText(kDemoPeer); }, kWait);
        if (!shown) {
            m_low << QStringLiteral("%1 is not in Administration's tree").arg(kDemoPeer);
            return;
        }
        QTest::qWait(500);
        measureWindow(QStringLiteral("administration user"));
        // The invitation, a dialog over the user's page.
        if (!clickQmlText(QCoreApplication::translate("UserControl", "Пригласить пользователя"))) {
            m_low << QStringLiteral("no invitation button in Administration");
            return;
        }
        QTest::qWait(800);
        measureWindow(QStringLiteral("administration invitation"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::qWait(300);
    }

    // The call window, calling the demo peer.
    void walkCallWindow()
    {
        ZK_User *peer = ContactList::getInstance()->findUserById(kDemoPeerId);
        if (!peer) {
            m_low << QStringLiteral("%1 is not a contact").arg(kDemoPeer);
            return;
        }
        m_window->callsDirector()->createRequestCallInvite(peer->id());
        Calls::CallWidget *window = m_window->callObjects()->callWidget();
        if (QTest::qWaitFor([window] { return window->isVisible(); }, kWait))
            measureShown(window, QStringLiteral("call window"));
        else
            m_low << QStringLiteral("the call window did not open");
        window->close();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir::setCurrent(m_folder.path()));
        AudioBackend::install(&m_devices);
        TestKeys::prepare(1);
        Quorvel::AppModule::registerQmlTypes();
        Quorvel::registerSectionQmlTypes();
        // As the program has it: placeholders in their muted colour.
        qApp->installEventFilter(&m_placeholders);
        QString error;
        m_server = TestServer::started(DemoOrganisation::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DemoVault::seed(*m_server, kLogin, kPassword));
        QVERIFY(DemoHistory::seed(*m_server, kDemoChat, kLogin, QStringLiteral("carol")));
        DemoDialog::Key key;
        QVERIFY(DemoDialog::seed(*m_server, kLogin, QStringLiteral("bob"), &key));
    }

    void init()
    {
        WSClient::getInstance()->stop();
        settings()->clear();
    }

    void cleanup()
    {
        m_window.reset();
        WSClient::getInstance()->stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QuorvelCommon::Palette::setScheme(Scheme::Light);
    }

    void everySectionMeetsTheMinimum_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<bool>("whileOpen");
        QTest::newRow("light") << Scheme::Light << false;
        QTest::newRow("dark") << Scheme::Dark << false;
        QTest::newRow("high contrast") << Scheme::HighContrast << false;
        QTest::newRow("dark, chosen while the window is open") << Scheme::Dark << true;
    }

    void everySectionMeetsTheMinimum()
    {
        QFETCH(Scheme, scheme);
        QFETCH(bool, whileOpen);
        m_low.clear();
        m_pairs = 0;
        QuorvelCommon::Palette::setScheme(whileOpen ? Scheme::Light : scheme);
        QVERIFY(signIn());
        if (whileOpen) {
            // What the sign-in page measured was in the light scheme.
            m_low.clear();
            m_pairs = 0;
            QuorvelCommon::Palette::setScheme(scheme);
        }
        walkEverySection();
        m_low.removeDuplicates();
        qInfo().noquote() << m_pairs << "pairs measured";
        for (const QString &line : qAsConst(m_low))
            qWarning().noquote() << "low:" << line;
        QVERIFY2(m_low.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 pairs below their bound (\"low:\" above)")
                                .arg(m_low.size())
                                .arg(m_pairs)));
        // Enough was measured to mean something: texts, fields and marks of
        // every section.
        QVERIFY2(m_pairs > 100, qPrintable(QString::number(m_pairs)));
    }

    // What opens over the sections: menus, dialogs and message boxes, the
    // member picker and a chat's members, a user's page in Administration
    // and the call window.
    void everySurfaceMeetsTheMinimum_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::newRow("light") << Scheme::Light;
        QTest::newRow("dark") << Scheme::Dark;
        QTest::newRow("high contrast") << Scheme::HighContrast;
    }

    void everySurfaceMeetsTheMinimum()
    {
        QFETCH(Scheme, scheme);
        m_low.clear();
        m_pairs = 0;
        QuorvelCommon::Palette::setScheme(scheme);
        QVERIFY(signIn());
        m_window->workspace()->controller()->setCurrent(m_window->workspace()->chatsSection()->id());
        walkDialog();
        walkGroupChat();
        walkTrayMenu();
        walkAdministration();
        walkCallWindow();
        m_low.removeDuplicates();
        qInfo().noquote() << m_pairs << "pairs measured";
        for (const QString &line : qAsConst(m_low))
            qWarning().noquote() << "low:" << line;
        QVERIFY2(m_low.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 pairs below their bound (\"low:\" above)")
                                .arg(m_low.size())
                                .arg(m_pairs)));
        QVERIFY2(m_pairs > 60, qPrintable(QString::number(m_pairs)));
    }
};

QUORVEL_TEST_MAIN(TestContrast)
#include "tst_contrast.moc"
