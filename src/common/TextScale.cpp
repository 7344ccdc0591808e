#include "TextScale.h"

#include <QFont>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

#include <cmath>

namespace QuorvelCommon::TextScale {

namespace {

constexpr qreal kLeast = 0.5;
constexpr qreal kMost = 4.0;

qreal g_factor = 1.0;

} // namespace

qreal factor()
{
    return g_factor;
}

void setFactor(qreal factor)
{
    g_factor = qBound(kLeast, factor, kMost);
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
    if (qFuzzyCompare(g_factor, 1.0))
        return sheet;
    // A rule's font size, and the fixed width of a rule that sets one (a
    // button as wide as its drawn caption): its text would be cut otherwise.
    // Heights stay: a field and the icon beside it keep one underline.
    static const QRegularExpression rule(QStringLiteral("\\{[^{}]*\\}"));
    static const QRegularExpression fontSize(QStringLiteral("font-size\\s*:"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression size(
        QStringLiteral("(?<![\\w-])((?:font-size|(?:min-|max-)?width)\\s*:\\s*)(\\d+(?:\\.\\d+)?)px"),
        QRegularExpression::CaseInsensitiveOption);
    QString scaled;
    scaled.reserve(sheet.size());
    int from = 0;
    QRegularExpressionMatchIterator rules = rule.globalMatch(sheet);
    const auto scaleIn = [&scaled](const QString &text) {
        int at = 0;
        QRegularExpressionMatchIterator sizes = size.globalMatch(text);
        while (sizes.hasNext()) {
            const QRegularExpressionMatch match = sizes.next();
            scaled += text.midRef(at, match.capturedStart() - at);
            scaled += match.captured(1);
            scaled += QString::number(pixels(match.captured(2).toDouble()));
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

} // namespace QuorvelCommon::TextScale
