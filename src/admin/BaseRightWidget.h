#pragma once

#include <QQuickWidget>

namespace logic::ou {
class Director;
}

// A right-hand administration page: a QML view with its own engine that
// shows either its help page or its main page, with the controller and its
// presenter as the context properties "Director" and "Presenter".
class BaseRightWidget : public QQuickWidget
{
    Q_OBJECT

public:
    BaseRightWidget(logic::ou::Director *director, QWidget *parent);

    virtual QString helpPage() const = 0;
    virtual QString mainPage() const = 0;

    // Calls the loaded root's clear(), so the dialog re-reads its object.
    void callQMLClearFunction();

public slots:
    virtual void clearContext() = 0;
    void setHelpPage();
    void setMainPage();
    void showOk();
    void showError();

protected:
    // Calls a function of the loaded root; nothing when it has none.
    void callRoot(const char *function);
    void callRoot(const char *function, const QVariant &argument);

    logic::ou::Director *m_director;
};
