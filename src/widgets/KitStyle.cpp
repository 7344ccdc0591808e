/*
 * Small helpers around style sheets: reading one from a file and scaling it, handing several to
 * the palette ahead of use, building the rules of a framed button, and making a widget take up its
 * style again.
 */
#include "KitStyle.h"

#include "Functions.h"
#include "Palette.h"
#include "TextScale.h"
#include "widgets_logging.h"

#include <QStyle>
#include <QWidget>

namespace KitStyle {

QString readStyleSheet(const QString &path)
{
    QByteArray bytes = QuorvelCommon::Functions::getFileContent(path);
    // A null result only warns; the function goes on as with an empty sheet.
    if (bytes.isNull())
        qCWarning(lcWidgets) << Q_FUNC_INFO << "cannot read the style sheet" << path;
    const int zero = bytes.indexOf('\0');
    // Cuts at the first zero byte: "QLabel{}" followed by a zero and more keeps 8 bytes.
    if (zero >= 0)
        bytes.truncate(zero);
    return QuorvelCommon::TextScale::styleSheet(QString::fromUtf8(bytes));
}

void drawPicturesAhead(const QStringList &paths)
{
    QStringList sheets;
    for (const QString &path : paths)
        sheets << QString::fromUtf8(QuorvelCommon::Functions::getFileContent(path));
    QuorvelCommon::Palette::makeTintsAhead(sheets);
}

QString framedButtonRules(const QString &selector)
{
    // Focus widens the border by 1px and narrows the padding by 1px (1+5 = 2+4, 1+14 = 2+13), so
    // the button keeps its size. Pass a single selector: with "A, B" the states would apply to B
    // only.
    return QStringLiteral("%1 { background: @panel; color: @text; border: 1px solid @fieldLine;"
                          " border-radius: 3px; padding: 5px 14px; min-width: 64px; }"
                          "%1:hover { background: @accentSoft; }"
                          "%1:focus { border: 2px solid @accentText; padding: 4px 13px; }"
                          "%1:disabled { color: @textMuted; border-color: @disabled; }")
        .arg(selector);
}

void repolish(QWidget *widget)
{
    // Polishing anew makes the style match its rules again, as needed after a property that a
    // selector tests has changed.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace KitStyle
