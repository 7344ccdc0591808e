#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QQmlComponent;
class QQmlContext;
class QQuickWidget;
class QVariant;

// A QML page shown by a QQuickWidget made on the shared engine
// (SharedQmlEngine). The names the page reads (its controller, the record it
// shows) are properties of a context of its own, a child of the engine's root
// context, so that pages share the engine and its compiled types but never
// see one another's names. The pictures the view drew are freed when its
// scene ends (QuickSceneTextures), and its picture of the page while it is
// hidden (HiddenViewPicture). Owned by the view.
//
// A page loaded while an Ahead object lives (a section built in idle time
// before its first visit) builds its objects a slice at a time between other
// events; the view shows it once they are built, and a view shown before that
// finishes building it at once, unless it is shown while a Sliced object
// lives (a section's visit). A page loaded while a Sliced object lives is
// built the same way, but its view, shown before that, stays empty until the
// page is built: a page made for a visit holds the loop no longer than a slice.
// Input to a view whose page is still being built (a key, a click, the wheel)
// finishes it at once, so that the page takes that input.
class QmlPage : public QObject
{
public:
    // While one lives on the GUI thread, pages load ahead (see above).
    class Ahead
    {
    public:
        Ahead();
        ~Ahead();
        Ahead(const Ahead &) = delete;
        Ahead &operator=(const Ahead &) = delete;
    };

    // While one lives on the GUI thread, pages are built a slice at a time
    // even when their view is on show or shown (see above).
    class Sliced
    {
    public:
        Sliced();
        ~Sliced();
        Sliced(const Sliced &) = delete;
        Sliced &operator=(const Sliced &) = delete;
    };

    explicit QmlPage(QQuickWidget *view);
    ~QmlPage() override;

    QQmlContext *context() const { return m_context; }
    // Sets a name the page reads; the page follows a change.
    void setName(const QString &name, const QVariant &value);
    void setName(const QString &name, QObject *object);
    // Builds url in the page's context and shows it in place of what the view
    // showed; an empty url shows nothing. False when the page does not build:
    // the view is then empty, its status() is Error and errors() says why.
    // Loaded ahead, true while it is being built.
    bool load(const QUrl &url);
    // As load(); ready is called once the page's objects are built and shown
    // (at once, or later when loaded ahead), not when it does not build.
    bool load(const QUrl &url, std::function<void()> ready);
    QUrl source() const { return m_source; }
    // Whether the page is still being built ahead.
    bool isBuilding() const;
    // Builds the rest of a page being built ahead now.
    void finish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Incubator;

    // Starts making the objects of a page loaded ahead once its types are read.
    void incubate();
    void show(QObject *root);

    QQuickWidget *m_view;
    QQmlContext *m_context;
    QPointer<QQmlComponent> m_component;
    QUrl m_source;
    std::unique_ptr<Incubator> m_incubator;
    // The incubator of the page built last (it reported from inside itself).
    std::unique_ptr<Incubator> m_spent;
    std::function<void()> m_ready;
    // Loaded ahead: the page is finished when its view is shown outside a
    // Sliced scope.
    bool m_finishOnShow = false;
};
