/*
 * Gives QML access to the clipboard's text without keeping a copy: reads and writes go straight to
 * the clipboard.
 */
#include "ClipboardProxy.h"

#include <QClipboard>
#include <QGuiApplication>

ClipboardProxy::ClipboardProxy(QObject *parent)
    : QObject(parent)
{
    // The setter emits nothing itself; notification comes from the clipboard's own signal.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardProxy::textChanged);
}

QString ClipboardProxy::text() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void ClipboardProxy::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

#include "moc_ClipboardProxy.cpp"
