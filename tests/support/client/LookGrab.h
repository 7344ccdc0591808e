#pragma once

// Pictures of what a test shows, to be looked at: with QUORVEL_GRAB_DIR set,
// grab() keeps a widget's window there as NAME.png. QUORVEL_GRAB_LANG=en
// shows the English texts, QUORVEL_GRAB_SCALE=2 doubles the text size, as
// the desktop's larger text does (both set up by prepare(), before the first
// window is made).

#include "TextScale.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTranslator>
#include <QWidget>

namespace LookGrab {

inline bool wanted()
{
    return !qEnvironmentVariable("QUORVEL_GRAB_DIR").isEmpty();
}

inline void prepare()
{
    if (!wanted())
        return;
    if (qEnvironmentVariable("QUORVEL_GRAB_LANG") == QStringLiteral("en")) {
        static QTranslator english;
        if (english.load(QStringLiteral(":/translations/en.qm")))
            QCoreApplication::installTranslator(&english);
    }
    const qreal scale = qEnvironmentVariable("QUORVEL_GRAB_SCALE").toDouble();
    if (scale > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(QuorvelCommon::TextScale::kDrawnForPoints * scale);
        QApplication::setFont(font);
        QuorvelCommon::TextScale::setFactor(scale);
    }
}

inline void grab(QWidget *widget, const QString &name)
{
    if (!wanted() || !widget)
        return;
    const QString suffix
        = qEnvironmentVariable("QUORVEL_GRAB_LANG") + qEnvironmentVariable("QUORVEL_GRAB_SCALE");
    widget->window()->grab().save(
        QDir(qEnvironmentVariable("QUORVEL_GRAB_DIR")).filePath(name + suffix + QStringLiteral(".png")));
}

} // namespace LookGrab
