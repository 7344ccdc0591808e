#pragma once

#include "Node.h"

#include <QUrl>

namespace logic::note {

// A file kept encrypted by the file service: its name, suffix, size and the service's key.
class File : public Node
{
    Q_OBJECT
    Q_PROPERTY(QString keyFile READ keyFile WRITE setKeyFile NOTIFY keyFileChanged)
    Q_PROPERTY(QString size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    // The last save of the file into a folder failed (the page says so until
    // the next one starts).
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY saveFailedChanged)

public:
    explicit File(QObject *parent = nullptr);

    bool isFolder() const override { return false; }
    void oldFields(OldFields &fields) const override;
    void fromOldJson(const QJsonValue &value) override;
    void valueFromJson(const QJsonObject &object) override;
    QJsonValue toJson() const override;

    QString keyFile() const { return m_keyFile; }
    QString size() const { return m_size; }
    QString type() const { return m_type; }

    // Prepares the record for a local file: a new file key, the file name, suffix and size.
    Q_INVOKABLE void create(const QUrl &url);
    // keyFile becomes the Base64 text of 32 fresh random bytes (no signal).
    void generateKey();

    bool saveFailed() const { return m_saveFailed; }
    void setSaveFailed(bool failed);
    // A save into folder begins: it is the last save from now on (a retry
    // goes there), and saveFailed() clears. Returns the save's number.
    int beginSave(const QUrl &folder);
    // The save numbered save failed: said only while it is the last save,
    // never for one a later save has replaced.
    void saveFailedFor(int save);
    int lastSave() const { return m_lastSave; }
    // The folder of the last save, for a retry.
    QUrl saveFolder() const { return m_saveFolder; }
    void setSaveFolder(const QUrl &folder) { m_saveFolder = folder; }

public Q_SLOTS:
    void setKeyFile(const QString &keyFile);
    void setSize(const QString &size);
    void setType(const QString &type);

Q_SIGNALS:
    void keyFileChanged(const QString &keyFile);
    void sizeChanged(const QString &size);
    void typeChanged(const QString &type);
    void saveFailedChanged(bool failed);

private:
    QString m_keyFile;
    QString m_size;
    QString m_type;
    QUrl m_saveFolder;
    int m_lastSave = 0;
    bool m_saveFailed = false;
};

} // namespace logic::note
