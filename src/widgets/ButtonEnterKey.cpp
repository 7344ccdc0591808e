#include "ButtonEnterKey.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPushButton>

namespace {

// A push button outside a dialog box presses itself on Enter or Return once
// it is an "auto default" button; inside one, the dialog box's own choice
// of default buttons holds.
class Watcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            auto *button = qobject_cast<QPushButton *>(watched);
            if (button && !qobject_cast<QDialog *>(button->window()))
                button->setAutoDefault(true);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void ButtonEnterKey::install()
{
    static Watcher *watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new Watcher(qApp);
    qApp->installEventFilter(watcher);
}
