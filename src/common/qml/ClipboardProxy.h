#pragma once

#include <QObject>

// QML's "Clipboard": the text of the system clipboard (not the selection).
class ClipboardProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit ClipboardProxy(QObject *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

Q_SIGNALS:
    void textChanged();
};
