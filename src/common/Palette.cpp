#include "Palette.h"

#include "PaletteNotifier.h"
#include "TextScale.h"
#include "WorkAhead.h"
#include "common_logging.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <array>
#include <condition_variable>
#include <mutex>

namespace QuorvelCommon::Palette {

namespace {

struct Role
{
    const char *name;
    // Light, dark, high contrast.
    std::array<QRgb, 3> values;
};

// Text roles meet 4.5:1 against each background role they are drawn on, in
// each scheme; fieldLine and the accent meet 3:1 against the page and the
// panel (tests/looks measures them where they are drawn).
constexpr Role kRoles[] = {
    // What pages, lists and dialogs stand on.
    {"paper", {0xffffff, 0x1e2124, 0xffffff}},
    // A grey area on the page: a search field, a hovered menu entry, a header.
    {"panel", {0xf4f4f4, 0x26292d, 0xffffff}},
    // A received message, a quoted block.
    {"bubble", {0xdddddd, 0x33383e, 0xececec}},
    {"text", {0x2c3743, 0xe6e8ea, 0x000000}},
    // Secondary text: times, logins, captions, field labels, hints.
    {"textMuted", {0x54595e, 0xaeb5bd, 0x1a1a1a}},
    // Buttons, a chosen row, the section bar.
    {"accent", {0x3761ab, 0x2f5ca8, 0x002a6e}},
    {"accentHover", {0x2c4f8f, 0x27508f, 0x001a4a}},
    {"accentPressed", {0x254173, 0x1d3f78, 0x000000}},
    // Text and lines in the accent's colour on the page: links, names.
    {"accentText", {0x30579b, 0x8fb4f0, 0x002a6e}},
    // A row under the pointer, a soft mark behind text.
    {"accentSoft", {0xe5ebf4, 0x2a3a55, 0xd0e0ff}},
    // Decoration in the accent's hue (no text on it).
    {"accentMuted", {0xb7c6e3, 0x3c5a8c, 0x6b8fd6}},
    {"onAccent", {0xffffff, 0xffffff, 0xffffff}},
    // Secondary text on the accent (a chosen row's login).
    {"onAccentMuted", {0xdfe8f6, 0xd0def4, 0xffffff}},
    // A switched-off control, a scroll bar's handle.
    {"disabled", {0xc4c8cc, 0x4a5058, 0x767676}},
    {"error", {0xb3261e, 0xff8a80, 0x9b0000}},
    // A red button or badge under white: hanging up, an unread count.
    {"danger", {0xc62828, 0xb3261e, 0x9b0000}},
    // The badge of a muted conversation under its white count.
    {"mutedBadge", {0x6b6b6b, 0x5a6068, 0x333333}},
    // What an error notice stands on.
    {"errorSoft", {0xfdecea, 0x3d2220, 0xffffff}},
    {"success", {0x1b6e30, 0x7bd88f, 0x0a4d1a}},
    // The line under or round a field, a check box's or radio's edge: 3:1.
    {"fieldLine", {0x4f6fa8, 0x8e99a6, 0x000000}},
    // Lines between rows and areas (decoration).
    {"separator", {0xe7e9e9, 0x3a3f45, 0x000000}},
};

Scheme g_scheme = Scheme::Light;
// Whether Qt's palette was set from the table yet: the first setScheme()
// sets it even for the scheme the process starts with.
bool g_applied = false;

const Role *find(const QString &name)
{
    static const QHash<QString, const Role *> byName = [] {
        QHash<QString, const Role *> roles;
        for (const Role &role : kRoles)
            roles.insert(QString::fromLatin1(role.name), &role);
        return roles;
    }();
    return byName.value(name);
}

QString sheetColour(const QColor &colour)
{
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

} // namespace

Scheme scheme()
{
    return g_scheme;
}

void setScheme(Scheme scheme)
{
    if (scheme == g_scheme && g_applied)
        return;
    g_scheme = scheme;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        g_applied = true;
        QApplication::setPalette(qtPalette(scheme));
        TextScale::restyle();
    }
    qCInfo(lcCommon) << "colour scheme" << schemeName(scheme);
    Q_EMIT PaletteNotifier::instance()->changed();
}

QColor colour(const QString &role)
{
    return colour(role, g_scheme);
}

QColor colour(const QString &role, Scheme scheme)
{
    const Role *found = find(role);
    if (!found) {
        qCWarning(lcCommon) << "no colour named" << role;
        return QColor::fromRgb(0xffff00ff);
    }
    const QRgb value = found->values[static_cast<int>(scheme)];
    return QColor::fromRgb(0xff000000 | value);
}

QStringList roles()
{
    QStringList names;
    for (const Role &role : kRoles)
        names << QString::fromLatin1(role.name);
    return names;
}

namespace {

// A picture of the resources in one or two colours, as a tint names it.
struct Tint
{
    QString path;
    QColor colour;
    QColor second;

    QString key() const { return path + colour.name() + (second.isValid() ? second.name() : QString()); }
};

// The pictures drawn in the palette's colours so far, each written once as
// a file a style sheet's url() can name (a sheet reads pictures by path
// only). The GUI thread makes one when a sheet first names it; a worker may
// make some ahead (makeTintsAhead). A picture one of them is making is not
// made twice: the other waits for it.
struct TintedPictures
{
    std::mutex mutex;
    std::condition_variable madeOne;
    QHash<QString, QString> files;
    QSet<QString> inMaking;
    int named = 0;
    QTemporaryDir folder;
};

TintedPictures &tintedPictures()
{
    static TintedPictures pictures;
    return pictures;
}

// Draws the picture in its colours into `file`. With a second colour, its
// white parts (a line cut into an arrow, a handset on a disc) take that one.
// Any thread.
bool drawTinted(const Tint &tint, const QString &file)
{
    // A drawing is made four times its own size: the style sheet draws
    // the picture smaller where its place is, never larger.
    QImageReader reader(tint.path);
    if (tint.path.endsWith(QLatin1String(".svg")) && reader.size().isValid())
        reader.setScaledSize(reader.size() * 4);
    QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        qCWarning(lcCommon) << "no picture to draw in the palette's colours:" << tint.path;
        return false;
    }
    const bool twoColours = tint.second.isValid();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int low = qMin(qMin(qRed(pixel), qGreen(pixel)), qBlue(pixel));
            const QColor &taken = twoColours && qAlpha(pixel) > 0 && low > 200 ? tint.second : tint.colour;
            line[x] = qRgba(taken.red(), taken.green(), taken.blue(), qAlpha(pixel));
        }
    }
    if (!image.save(file, "PNG")) {
        qCWarning(lcCommon) << "could not keep a picture in the palette's colours:" << file;
        return false;
    }
    return true;
}

// The file of the tinted picture, made now unless it was made before; empty
// when it cannot be made. `waitForOthers` false: a picture someone else is
// making is left to them (empty).
QString tintedFile(const Tint &tint, bool waitForOthers)
{
    TintedPictures &pictures = tintedPictures();
    const QString key = tint.key();
    std::unique_lock<std::mutex> lock(pictures.mutex);
    if (pictures.inMaking.contains(key)) {
        if (!waitForOthers)
            return QString();
        pictures.madeOne.wait(lock, [&] { return !pictures.inMaking.contains(key); });
    }
    const auto found = pictures.files.constFind(key);
    if (found != pictures.files.constEnd())
        return *found;
    if (!pictures.folder.isValid()) {
        qCWarning(lcCommon) << "no folder for the pictures in the palette's colours";
        return QString();
    }
    const QString file = pictures.folder.filePath(QStringLiteral("%1.png").arg(pictures.named++));
    pictures.inMaking.insert(key);
    lock.unlock();
    const bool drawn = drawTinted(tint, file);
    lock.lock();
    pictures.inMaking.remove(key);
    if (drawn)
        pictures.files.insert(key, file);
    lock.unlock();
    pictures.madeOne.notify_all();
    return drawn ? file : QString();
}

const QRegularExpression &tintPattern()
{
    static const QRegularExpression tint(QStringLiteral("@tint\\((\\w+)(?:,\\s*(\\w+))?\\)(:[^)\\s]+)"));
    return tint;
}

Tint tintOf(const QRegularExpressionMatch &match)
{
    return {match.captured(3), colour(match.captured(1)),
            match.captured(2).isEmpty() ? QColor() : colour(match.captured(2))};
}

} // namespace

void makeTintsAhead(const QStringList &sheets)
{
    // Once a process: the sheets of what opens first after signing in.
    static QuorvelCommon::WorkAhead making;
    if (making.wasStarted())
        return;
    QVector<Tint> tints;
    for (const QString &sheet : sheets) {
        QRegularExpressionMatchIterator matches = tintPattern().globalMatch(sheet);
        while (matches.hasNext())
            tints.append(tintOf(matches.next()));
    }
    if (tints.isEmpty())
        return;
    making.start([tints] {
        for (const Tint &tint : tints)
            tintedFile(tint, false);
    });
}

QString resolve(const QString &sheet)
{
    if (!sheet.contains(QLatin1Char('@')))
        return sheet;
    // "url(@tint(role):/picture.png)": the picture drawn in the role's colour;
    // "@tint(role,second)" draws its white parts in the second role's.
    if (sheet.contains(QLatin1String("@tint("))) {
        QString tinted = sheet;
        QRegularExpressionMatch match;
        while ((match = tintPattern().match(tinted)).hasMatch()) {
            const Tint tint = tintOf(match);
            const QString file = tintedFile(tint, true);
            tinted.replace(match.capturedStart(), match.capturedLength(), file.isEmpty() ? tint.path : file);
        }
        return resolve(tinted);
    }
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]\\w*)"));
    QString resolved;
    resolved.reserve(sheet.size());
    int from = 0;
    QRegularExpressionMatchIterator tokens = token.globalMatch(sheet);
    while (tokens.hasNext()) {
        const QRegularExpressionMatch match = tokens.next();
        resolved += sheet.midRef(from, match.capturedStart() - from);
        if (find(match.captured(1)))
            resolved += sheetColour(colour(match.captured(1)));
        else
            resolved += match.capturedRef();
        from = match.capturedEnd();
    }
    resolved += sheet.midRef(from);
    return resolved;
}

QPalette qtPalette(Scheme scheme)
{
    const auto c = [scheme](const char *role) { return colour(QString::fromLatin1(role), scheme); };
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, c("paper"));
        palette.setColor(group, QPalette::WindowText, c("text"));
        palette.setColor(group, QPalette::Base, c("paper"));
        palette.setColor(group, QPalette::AlternateBase, c("panel"));
        palette.setColor(group, QPalette::Text, c("text"));
        palette.setColor(group, QPalette::Button, c("panel"));
        palette.setColor(group, QPalette::ButtonText, c("text"));
        palette.setColor(group, QPalette::BrightText, c("onAccent"));
        palette.setColor(group, QPalette::Highlight, c("accent"));
        palette.setColor(group, QPalette::HighlightedText, c("onAccent"));
        palette.setColor(group, QPalette::ToolTipBase, c("paper"));
        palette.setColor(group, QPalette::ToolTipText, c("text"));
        palette.setColor(group, QPalette::Link, c("accentText"));
        palette.setColor(group, QPalette::LinkVisited, c("accentText"));
        palette.setColor(group, QPalette::PlaceholderText, c("textMuted"));
        palette.setColor(group, QPalette::Light, c("paper"));
        palette.setColor(group, QPalette::Midlight, c("separator"));
        palette.setColor(group, QPalette::Mid, c("fieldLine"));
        palette.setColor(group, QPalette::Dark, c("fieldLine"));
        palette.setColor(group, QPalette::Shadow, c("text"));
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, c("paper"));
    palette.setColor(QPalette::Disabled, QPalette::Base, c("panel"));
    palette.setColor(QPalette::Disabled, QPalette::Button, c("panel"));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, c("textMuted"));
    palette.setColor(QPalette::Disabled, QPalette::Text, c("textMuted"));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, c("textMuted"));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c("disabled"));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, c("text"));
    palette.setColor(QPalette::Disabled, QPalette::Light, c("paper"));
    palette.setColor(QPalette::Disabled, QPalette::Mid, c("disabled"));
    palette.setColor(QPalette::Disabled, QPalette::Dark, c("disabled"));
    return palette;
}

QMetaObject::Connection follow(QObject *context, std::function<void()> apply)
{
    apply();
    return QObject::connect(PaletteNotifier::instance(), &PaletteNotifier::changed, context,
                            std::move(apply));
}

QString schemeName(Scheme scheme)
{
    switch (scheme) {
    case Scheme::Light:
        return QStringLiteral("light");
    case Scheme::Dark:
        return QStringLiteral("dark");
    case Scheme::HighContrast:
        return QStringLiteral("high-contrast");
    }
    return QString();
}

} // namespace QuorvelCommon::Palette
