#pragma once

#include "DisplayInfo.h"
#include "Key.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVarLengthArray>

namespace logic::note {

class Folder;

// One member of a node's entry in its folder's record: every member is a text.
struct OldField
{
    QLatin1String key;
    QString value;
};
using OldFields = QVarLengthArray<OldField, 10>;

// One entry of the notes vault: a folder or one of the five record kinds.
// A node's QObject parent is the folder that holds it (or, in the per-node
// protocol, the object its request names); destroying a folder destroys its
// subtree. folder() is a guarded link that reads null once that folder is gone.
class Node : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(logic::note::Folder *folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(int user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(int version READ version WRITE setVersion NOTIFY versionChanged)
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY commentChanged)
    Q_PROPERTY(QUrl qmlPage READ qmlPage CONSTANT)
    Q_PROPERTY(QUrl smallIcon READ smallIcon CONSTANT)
    Q_PROPERTY(QUrl bigIcon READ bigIcon CONSTANT)

public:
    // type: the kind number the node is made as (Type::NodeType).
    Node(int type, QObject *parent);
    ~Node() override;

    virtual bool isFolder() const = 0;
    // The old item JSON (folder records): an object of oldFields().
    QJsonValue toOldJson() const;
    // The members of the old item JSON, in no particular order.
    virtual void oldFields(OldFields &fields) const = 0;
    virtual void fromOldJson(const QJsonValue &value) = 0;
    virtual QUrl qmlPage() const;
    virtual QUrl smallIcon() const;
    virtual QUrl bigIcon() const;
    // The value object of the per-node format (JSON null for a folder).
    virtual void valueFromJson(const QJsonObject &object) = 0;
    virtual QJsonValue toJson() const = 0;

    int id() const { return m_id; }
    QString name() const { return m_info.name(); }
    Folder *folder() const;
    int parentId() const { return m_parentId; }
    void setParentId(int id) { m_parentId = id; }
    int user() const { return m_user; }
    int version() const { return m_version; }
    QString comment() const { return m_comment; }
    // Always the empty text; the content travels through setValue() and toJson().
    QString value() const { return QString(); }

    Key &key() { return m_key; }
    const Key &key() const { return m_key; }
    DisplayInfo &info() { return m_info; }
    const DisplayInfo &info() const { return m_info; }

    Q_INVOKABLE bool isLoaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    Q_INVOKABLE QString fullPath() const;

public Q_SLOTS:
    void setId(int id) { m_id = id; }
    void setName(const QString &name);
    // Emits folderChanged every time, also for the same folder.
    void setFolder(logic::note::Folder *folder);
    void setUser(int user);
    void setVersion(int version);
    void setComment(const QString &comment);
    // Reads the encrypted value text of the per-node format.
    void setValue(const QString &text);

Q_SIGNALS:
    void nameChanged(const QString &name);
    void folderChanged(logic::note::Folder *folder);
    void userChanged(int user);
    void versionChanged(int version);
    void commentChanged(const QString &comment);
    void valueChanged();

protected:
    // Reads a string member; anything else gives the empty text.
    static QString stringOf(const QJsonObject &object, const char *key);
    // Sets the title without a signal (the readers).
    void setTitle(const QString &name) { m_info.setName(name); }

    QString m_comment;
    bool m_loaded = false;

private:
    int m_id = -1;
    Key m_key;
    DisplayInfo m_info;
    QPointer<Folder> m_folder;
    int m_parentId = -1;
    int m_user = -1;
    int m_version = -1;
};

} // namespace logic::note
