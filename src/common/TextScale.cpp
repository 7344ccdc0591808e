#include "TextScale.h"

#include "Palette.h"
#include "TextScaleNotifier.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

#include <cmath>

namespace QuorvelCommon::TextScale {

namespace {

constexpr qreal kLeast = 0.5;
constexpr qreal kMost = 4.0;

// Where a widget keeps the drawn size of the font set through the scale.
const char kDrawnPixels[] = "textScaleDrawnPixels";
const char kDrawnPoints[] = "textScaleDrawnPoints";

qreal g_factor = 1.0;

// The height of a line of the rule's text at the current scale: its font
// size, family and weight (the application's family where it names none).
int lineHeight(const QString &rule)
{
    static const QRegularExpression fontSize(
        QStringLiteral("(?<![\\w-])font-size\\s*:\\s*(\\d+(?:\\.\\d+)?)px"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression family(QStringLiteral("font-family\\s*:\\s*\"?([^;\"}]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bold(QStringLiteral("font-weight\\s*:\\s*(bold|[6-9]00)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch size = fontSize.match(rule);
    if (!size.hasMatch())
        return 0;
    QFont font = QGuiApplication::font();
    const QRegularExpressionMatch named = family.match(rule);
    if (named.hasMatch())
        font.setFamily(named.captured(1).trimmed());
    font.setBold(bold.match(rule).hasMatch());
    font.setPixelSize(pixels(size.captured(1).toDouble()));
    return QFontMetrics(font).height();
}

// The sheet at the current scale.
QString scaledSheet(const QString &sheet)
{
    if (qFuzzyCompare(g_factor, 1.0))
        return sheet;
    // A rule's font size, and the fixed width of a rule that sets one (a
    // button as wide as its drawn caption): its text would be cut otherwise.
    // Its heights grow only as far as a line of its text needs, no further:
    // a row of menu entries keeps its height while the captions fit, and a
    // field higher than its text keeps the underline of the icon beside it.
    static const QRegularExpression rule(QStringLiteral("\\{[^{}]*\\}"));
    static const QRegularExpression fontSize(QStringLiteral("font-size\\s*:"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression size(QStringLiteral("(?<![\\w-])((?:font-size|(?:min-|max-)?width|(?:min-"
                                                        "|max-)?height)\\s*:\\s*)(\\d+(?:\\.\\d+)?)px"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString scaled;
    scaled.reserve(sheet.size());
    int from = 0;
    QRegularExpressionMatchIterator rules = rule.globalMatch(sheet);
    const auto scaleIn = [&scaled](const QString &text) {
        const int line = lineHeight(text);
        int at = 0;
        QRegularExpressionMatchIterator sizes = size.globalMatch(text);
        while (sizes.hasNext()) {
            const QRegularExpressionMatch match = sizes.next();
            scaled += text.midRef(at, match.capturedStart() - at);
            scaled += match.captured(1);
            const qreal drawn = match.captured(2).toDouble();
            const bool isHeight = match.capturedRef(1).contains(QLatin1String("height"), Qt::CaseInsensitive);
            scaled += QString::number(isHeight ? qMax(qRound(drawn), line) : pixels(drawn));
            scaled += QLatin1String("px");
            at = match.capturedEnd();
        }
        scaled += text.midRef(at);
    };
    while (rules.hasNext()) {
        const QRegularExpressionMatch match = rules.next();
        scaled += sheet.midRef(from, match.capturedStart() - from);
        if (fontSize.match(match.capturedRef()).hasMatch())
            scaleIn(match.captured());
        else
            scaled += match.capturedRef();
        from = match.capturedEnd();
    }
    // A sheet of one widget has no braces: its declarations are its rule.
    const QString rest = sheet.mid(from);
    if (from == 0 && fontSize.match(rest).hasMatch())
        scaleIn(rest);
    else
        scaled += rest;
    return scaled;
}

// Every sheet styleSheet() gave, at any scale, with the drawn sheet it came
// from: a widget showing one of them is given the drawn one at a new scale.
QHash<QString, QString> &drawnSheets()
{
    static QHash<QString, QString> sheets;
    return sheets;
}

// Brings every widget's sheet and font set through the scale to the scale,
// applies every style sheet again (for the application's font of now), lays
// out the item views again (their rows' heights come from painted fonts) and
// repaints every window.
void applyToWidgets()
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    // A copy: making the new sheet adds to the sheets known.
    const auto drawnOf
        = [](const QString &sheet) { return sheet.isEmpty() ? QString() : drawnSheets().value(sheet); };
    const QString applicationSheet = drawnOf(application->styleSheet());
    if (!applicationSheet.isEmpty())
        application->setStyleSheet(styleSheet(applicationSheet));
    // A widget's new sheet or font reaches the code of its class, which
    // could end other widgets on the way.
    QList<QPointer<QWidget>> widgets;
    for (QWidget *widget : QApplication::allWidgets())
        widgets << widget;
    for (const QPointer<QWidget> &widget : qAsConst(widgets)) {
        if (!widget)
            continue;
        const QString sheet = drawnOf(widget->styleSheet());
        if (!sheet.isEmpty())
            widget->setStyleSheet(styleSheet(sheet));
        const QVariant pixels = widget->property(kDrawnPixels);
        if (pixels.isValid())
            widget->setFont(withPixelSize(widget->font(), pixels.toReal()));
        const QVariant points = widget->property(kDrawnPoints);
        if (points.isValid())
            widget->setFont(withPointSize(widget->font(), points.toReal()));
    }
    // A style sheet fixes the fonts of the widgets under it when it is
    // applied: what it applies is applied again, from the outermost sheet.
    for (const QPointer<QWidget> &widget : qAsConst(widgets)) {
        if (!widget || widget->styleSheet().isEmpty())
            continue;
        QWidget *outer = widget->parentWidget();
        while (outer && outer->styleSheet().isEmpty())
            outer = outer->parentWidget();
        if (!outer)
            widget->setStyleSheet(widget->styleSheet());
    }
    for (const QPointer<QWidget> &widget : qAsConst(widgets)) {
        if (auto *view = qobject_cast<QAbstractItemView *>(widget.data()))
            view->doItemsLayout();
        if (widget && widget->isWindow())
            widget->update();
    }
}

} // namespace

qreal factor()
{
    return g_factor;
}

void setFactor(qreal factor)
{
    const qreal bounded = qBound(kLeast, factor, kMost);
    if (qFuzzyCompare(bounded, g_factor))
        return;
    g_factor = bounded;
    applyToWidgets();
    Q_EMIT TextScaleNotifier::instance()->changed();
}

qreal desktopFactor()
{
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    const QFont *font = theme ? theme->font(QPlatformTheme::SystemFont) : nullptr;
    if (!font || font->pointSizeF() <= 0)
        return 1.0;
    return qBound(kLeast, font->pointSizeF() / kDrawnForPoints, kMost);
}

int pixels(qreal drawn)
{
    return qMax(1, qRound(drawn * g_factor));
}

qreal points(qreal drawn)
{
    return drawn * g_factor;
}

QFont withPixelSize(QFont font, qreal drawn)
{
    font.setPixelSize(pixels(drawn));
    return font;
}

QFont withPointSize(QFont font, qreal drawn)
{
    font.setPointSizeF(points(drawn));
    return font;
}

QString styleSheet(const QString &sheet)
{
    const QString scaled = Palette::resolve(scaledSheet(sheet));
    drawnSheets().insert(scaled, sheet);
    return scaled;
}

void setPixelSize(QWidget *widget, qreal drawn)
{
    widget->setProperty(kDrawnPixels, drawn);
    widget->setFont(withPixelSize(widget->font(), drawn));
}

void setPointSize(QWidget *widget, qreal drawn)
{
    widget->setProperty(kDrawnPoints, drawn);
    widget->setFont(withPointSize(widget->font(), drawn));
}

void restyle()
{
    applyToWidgets();
}

QMetaObject::Connection follow(QObject *context, std::function<void()> apply)
{
    apply();
    return QObject::connect(TextScaleNotifier::instance(), &TextScaleNotifier::changed, context,
                            std::move(apply));
}

} // namespace QuorvelCommon::TextScale
