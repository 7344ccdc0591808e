/*
 * Maps a contact's key state to a mark, and the mark to a picture and a spoken text, which show
 * puts on a label made by label. The mark is not stored, so callers must call of and show again
 * after a key changes.
 */
#include "KeyMark.h"

#include "ContactKeys.h"
#include "SharedDefaults.h"

#include <QIcon>
#include <QLabel>

namespace {

constexpr int kMarkSize = 16;

} // namespace

KeyMark::Mark KeyMark::of(const ContactKeys *keys, int userId)
{
    if (!keys)
        return None;
    if (keys->needsAttention(userId))
        return Changed;
    return keys->showsVerified(userId) ? Verified : None;
}

QString KeyMark::picture(Mark mark)
{
    switch (mark) {
    case Verified:
        return SharedDefaults::picturePath(QStringLiteral("contact-list/key_verified.svg"));
    case Changed:
        return SharedDefaults::picturePath(QStringLiteral("contact-list/key_changed.svg"));
    case None:
        break;
    }
    return QString();
}

QString KeyMark::spoken(Mark mark)
{
    switch (mark) {
    case Verified:
        return tr("код безопасности проверен");
    case Changed:
        return tr("код безопасности изменился");
    case None:
        break;
    }
    return QString();
}

QLabel *KeyMark::label(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("key_mark"));
    label->setFixedSize(kMarkSize, kMarkSize);
    label->hide();
    return label;
}

void KeyMark::show(QLabel *label, Mark mark)
{
    if (!label)
        return;
    if (mark == None) {
        // The name is cleared along with hiding, so that a reused label does not keep the text of
        // its former mark.
        label->hide();
        label->setAccessibleName(QString());
        return;
    }
    // Asks for the picture in device pixels: at a ratio of 2 that is 32 by 32, which the ratio set
    // on the pixmap brings back to 16 by 16 on screen.
    const qreal ratio = label->devicePixelRatioF();
    QPixmap pixmap = QIcon(picture(mark)).pixmap(QSize(kMarkSize, kMarkSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    label->setPixmap(pixmap);
    const QString text = spoken(mark);
    label->setAccessibleName(text);
    // The spoken text starts in lower case; the tooltip stands alone and gets a capital.
    label->setToolTip(text.left(1).toUpper() + text.mid(1));
    label->show();
}
