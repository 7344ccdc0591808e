#include "HiddenViewPicture.h"

#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQuickWidgets/private/qquickwidget_p.h>

namespace {

const char kAttached[] = "_quorvel_hiddenViewPicture";

class Keeper : public QObject
{
public:
    explicit Keeper(QQuickWidget *view)
        : QObject(view)
        , m_view(view)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view) {
            if (event->type() == QEvent::Hide)
                giveBack();
            else if (event->type() == QEvent::Show)
                drawAgain();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool drawsInSoftware() const
    {
        QQuickWindow *scene = m_view->quickWindow();
        return scene && scene->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    }

    void giveBack()
    {
        if (!drawsInSoftware())
            return;
        QQuickWidgetPrivate *view = QQuickWidgetPrivate::get(m_view);
        if (view->softwareImage.isNull())
            return;
        view->softwareImage = QImage();
        m_givenBack = true;
    }

    // Shown: the whole page drawn into a new picture at once (the scene as
    // it was last brought up to date; what changed while it was hidden is
    // drawn over it at the view's next update, as before), so that the
    // first paint shows the page.
    void drawAgain()
    {
        if (!m_givenBack)
            return;
        m_givenBack = false;
        QQuickWidgetPrivate *view = QQuickWidgetPrivate::get(m_view);
        const QImage page = m_view->grabFramebuffer();
        if (!page.isNull() && page.size() == m_view->size() * m_view->devicePixelRatioF()) {
            view->softwareImage = page;
            view->forceFullUpdate = false;
        } else if (view->softwareImage.isNull()) {
            // Nothing to draw with yet: the view makes its picture and draws
            // all of it at its next update.
            QMetaObject::invokeMethod(m_view, "createFramebufferObject", Qt::DirectConnection);
            view->forceFullUpdate = true;
        } else {
            view->forceFullUpdate = true;
        }
        m_view->update();
    }

    QQuickWidget *m_view;
    bool m_givenBack = false;
};

} // namespace

void HiddenViewPicture::attach(QQuickWidget *view)
{
    if (!view || view->property(kAttached).toBool())
        return;
    view->setProperty(kAttached, true);
    new Keeper(view);
}
