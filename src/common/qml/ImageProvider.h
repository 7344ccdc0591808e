#pragma once

#include <QQuickImageProvider>

// "image://icons/<resource path>": a picture of the resources drawn at the size the
// QML item asks for (SVG rendered, bitmaps scaled; both stretched to the full size).
// "image://icons/<resource path>?grey" is the same picture in grey;
// "image://icons/<resource path>?tint=RRGGBB[,RRGGBB]" the same one-colour
// picture in that colour (its white parts in the second), at its own size
// unless the item asks for another.
class ImageProvider : public QQuickImageProvider
{
public:
    static constexpr int kDefaultSize = 256;
    static const QString kGreySuffix;
    static const QString kTintSuffix;

    ImageProvider();

    static QString scheme();
    static QString source(const QString &name);

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The resource file an id names (":/..."), after the id has been cleaned up.
    static QString resourcePath(const QString &id);
};
