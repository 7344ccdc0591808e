/*
 * Carries a section's navigation entry from C++ to QML. The properties have no WRITE accessor, so
 * QML can only read them; C++ code calls the setters and the notify signals refresh the bindings.
 * The signals also steer C++ code: AppSection runs its activation hooks on activeChanged, and the
 * controller keeps its count on visibleChanged.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The QML-visible description of one section: identity, state, title, icon
// and badge. Every setter stores and signals only a changed value.
class AppSectionInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant id READ id CONSTANT)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY iconChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY tooltipChanged)
    Q_PROPERTY(QString indicatorIcon READ indicatorIcon NOTIFY indicatorIconChanged)
    Q_PROPERTY(QString indicatorText READ indicatorText NOTIFY indicatorTextChanged)

public:
    explicit AppSectionInfo(QVariant id);

    QVariant id() const { return m_id; }
    bool active() const { return m_active; }
    bool visible() const { return m_visible; }
    QString icon() const { return m_icon; }
    QString title() const { return m_title; }
    QString tooltip() const { return m_tooltip; }
    QString indicatorIcon() const { return m_indicatorIcon; }
    QString indicatorText() const { return m_indicatorText; }

    void setVisible(bool visible);
    void setIcon(const QString &icon);
    void setTitle(const QString &title);
    void setTooltip(const QString &tooltip);
    void setIndicatorIcon(const QString &icon);
    void setIndicatorText(const QString &text);

Q_SIGNALS:
    void activeChanged();
    void visibleChanged();
    void iconChanged();
    void titleChanged();
    void tooltipChanged();
    void indicatorIconChanged();
    void indicatorTextChanged();

private:
    // Only the owning section changes the active state.
    friend class AppSection;
    // Reached through AppSection::setActive(); the signal it raises is what builds missing widgets
    // and runs the hooks.
    void setActive(bool active);

    // Const to match the CONSTANT property, which has no change signal to tell a binding of a new
    // id.
    const QVariant m_id;
    bool m_active = false;
    bool m_visible = true;
    QString m_icon;
    QString m_title;
    // When still empty as the section is described, it is filled with the title; a later title
    // change does not carry over.
    QString m_tooltip;
    QString m_indicatorIcon;
    QString m_indicatorText;
};
