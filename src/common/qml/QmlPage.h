#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

class QQmlComponent;
class QQmlContext;
class QQuickWidget;
class QVariant;

// A QML page shown by a QQuickWidget made on the shared engine
// (SharedQmlEngine). The names the page reads (its controller, the record it
// shows) are properties of a context of its own, a child of the engine's root
// context, so that pages share the engine and its compiled types but never
// see one another's names. The pictures the view drew are freed when its
// scene ends (QuickSceneTextures). Owned by the view.
class QmlPage : public QObject
{
public:
    explicit QmlPage(QQuickWidget *view);

    QQmlContext *context() const { return m_context; }
    // Sets a name the page reads; the page follows a change.
    void setName(const QString &name, const QVariant &value);
    void setName(const QString &name, QObject *object);
    // Builds url in the page's context and shows it in place of what the view
    // showed; an empty url shows nothing. False when the page does not build:
    // the view is then empty, its status() is Error and errors() says why.
    bool load(const QUrl &url);
    QUrl source() const { return m_source; }

private:
    QQuickWidget *m_view;
    QQmlContext *m_context;
    QPointer<QQmlComponent> m_component;
    QUrl m_source;
};
