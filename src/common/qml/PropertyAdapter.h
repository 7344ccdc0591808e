/*
 * Holds a QML-facing copy of one property of a target object. The setters for the target and the
 * property name only store them, and componentComplete joins the two. From then on value and text
 * come from the cached m_value, which the target's notify signal refreshes, while writes go to the
 * target itself.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQmlProperty>
#include <QVariant>

// QML element bound to one named property of any object: reads follow the
// target's notify signal, writes go to the target.
class PropertyAdapter : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject *target READ target WRITE setTarget)
    Q_PROPERTY(QString property READ propertyName WRITE setPropertyName)
    Q_PROPERTY(QString text READ text NOTIFY valueChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool readOnly READ readOnly CONSTANT)

public:
    explicit PropertyAdapter(QObject *parent = nullptr);

    QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }
    QString propertyName() const { return m_propertyName; }
    void setPropertyName(const QString &name) { m_propertyName = name; }
    QString text() const { return m_value.toString(); }
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);
    bool readOnly() const { return m_readOnly; }

    // Caches value and emits valueChanged, but only if it differs from the cached one.
    void update(const QVariant &value);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void valueChanged();
    void error(const QString &message);

private Q_SLOTS:
    void onChanged();

private:
    QQmlProperty m_property;
    QVariant m_value;
    bool m_readOnly = false;
    // A QPointer, so a target destroyed before completion reads as null.
    QPointer<QObject> m_target;
    QString m_propertyName;
};
