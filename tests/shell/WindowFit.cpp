/*
 * Finds widgets that don't fit their window, saves pictures of them on request, and runs tests
 * with an enlarged desktop font. The two checks return one line of text per misfit, so an empty
 * list means that all fits. DesktopFonts changes state of the whole process from setAtStart()
 * until it is destroyed.
 */
#include "WindowFit.h"

#include "SharedQmlEngine.h"
#include "TextScale.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

namespace WindowFit {

namespace {

// Whether the layout (or one nested in it) places the widget.
bool isLaidOut(QLayout *layout, QWidget *widget)
{
    // Spacers have neither a widget nor a layout and are passed over; nested layouts are searched
    // by recursion.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && isLaidOut(item->layout(), widget)))
            return true;
    }
    return false;
}

} // namespace

QStringList squeezedWidgets(QWidget *window)
{
    QStringList found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        QWidget *parent = widget->parentWidget();
        // Hidden widgets and those placed by hand are left out, since no layout decides their
        // size.
        if (!widget->isVisible() || !parent || !parent->layout() || !isLaidOut(parent->layout(), widget))
            continue;
        QSize needed = widget->minimumSize();
        const QSize hint = widget->minimumSizeHint();
        // An explicit minimum goes before the hint, separately for each direction: a minimum of
        // 0x30 with a hint of 80x20 needs 80x30.
        if (needed.width() <= 0)
            needed.setWidth(hint.width());
        // A wrapping text needs the height of its lines at the width it has;
        // its least size hint is its height at its narrowest.
        if (widget->hasHeightForWidth())
            needed.setHeight(qMax(needed.height(), widget->heightForWidth(widget->width())));
        else if (needed.height() <= 0)
            needed.setHeight(hint.height());
        if (widget->width() < needed.width() || widget->height() < needed.height())
            found << QStringLiteral("%1 %2 %3x%4 < %5x%6")
                         .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                         .arg(widget->width())
                         .arg(widget->height())
                         .arg(needed.width())
                         .arg(needed.height());
    }
    return found;
}

QStringList widerThanTheirView(QWidget *window)
{
    QStringList found;
    for (QScrollArea *area : window->findChildren<QScrollArea *>()) {
        QWidget *content = area->widget();
        // With a horizontal scroll bar the extra width could still be reached; with the bar
        // switched off it is cut off.
        if (!area->isVisible() || !content || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            continue;
        if (content->width() <= area->viewport()->width())
            continue;
        // What asks for the width, to say where to look.
        QStringList wide;
        for (QWidget *inner : content->findChildren<QWidget *>()) {
            const int least = qMax(inner->minimumSizeHint().width(), inner->minimumWidth());
            // Widgets within 40 pixels of the limit are named too, since margins around them can
            // add the rest: in a view of 300, anything that needs more than 260 is listed.
            if (inner->isVisible() && least > area->viewport()->width() - 40) {
                wide << QStringLiteral("%1#%2 %3")
                            .arg(QString::fromLatin1(inner->metaObject()->className()), inner->objectName())
                            .arg(least);
            }
        }
        found << QStringLiteral("%1 %2 wider than its view: %3 > %4 (%5)")
                     .arg(QString::fromLatin1(area->metaObject()->className()), area->objectName())
                     .arg(content->width())
                     .arg(area->viewport()->width())
                     .arg(wide.join(QStringLiteral(", ")));
    }
    return found;
}

void saveScreenshot(QWidget *widget, const QString &name)
{
    // Does nothing unless the variable names a folder, so ordinary runs skip the wait as well.
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QTest::qWait(300);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Only prepares the fonts: 10 points at a ratio of 1.5 become 15. Nothing changes before
// setAtStart().
DesktopFonts::DesktopFonts(qreal ratio)
    : ratio(ratio)
    , desktop(QApplication::font())
    , larger(desktop)
{
    larger.setPointSizeF(desktop.pointSizeF() * ratio);
}

void DesktopFonts::setAtStart() const
{
    // The shared engine is dropped before the font and factor change, so that none made under the
    // old values stays in use.
    if (SharedQmlEngine::exists())
        delete SharedQmlEngine::engine();
    QApplication::setFont(larger);
    QuorvelCommon::TextScale::setFactor(ratio);
}

// Puts back the font found at construction, but sets the factor to 1 whatever it was before, so
// these objects shouldn't be nested.
DesktopFonts::~DesktopFonts()
{
    QApplication::setFont(desktop);
    QuorvelCommon::TextScale::setFactor(1);
}

} // namespace WindowFit
