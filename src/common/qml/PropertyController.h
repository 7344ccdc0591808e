/*
 * Puts a uniform QML face on a target whose members are looked up by name at run time. The target
 * must be set before componentComplete, which makes the bindings; setTarget only stores the
 * pointer. Afterwards reads and writes go through the QQmlProperty members, and the target's
 * notify signals come back as the signals declared here.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQmlProperty>
#include <QVariant>

class QMetaMethod;

// QML element mirroring the members of a property object (title, text, value,
// readOnly, enabled, visible) and relaying its error signal.
class PropertyController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject *property READ target WRITE setTarget)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    explicit PropertyController(QObject *parent = nullptr);

    QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }

    QString title() const;
    QString text() const;
    QVariant value() const;
    // A write that fails, or has no member to go to, emits error and then valueChanged.
    void setValue(const QVariant &value);
    bool readOnly() const;
    bool enabled() const;
    bool visible() const;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void titleChanged();
    void textChanged();
    void valueChanged();
    void readOnlyChanged();
    void enabledChanged();
    void visibleChanged();
    void error(const QString &message);

private:
    QQmlProperty attachProperty(const char *name, const QMetaMethod &signal);
    // Needs a non-null target; false when that has no error(QString) signal.
    bool connectErrorSignal();

    QPointer<QObject> m_target;
    QQmlProperty m_title;
    QQmlProperty m_text;
    QQmlProperty m_value;
    QQmlProperty m_readOnly;
    QQmlProperty m_enabled;
    QQmlProperty m_visible;
};
