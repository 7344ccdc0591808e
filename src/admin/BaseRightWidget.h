#pragma once

#include <QPointer>
#include <QQuickWidget>
#include <QString>

class QmlPage;
class QQmlContext;

namespace logic::ou {
class Director;
}

// A right-hand administration page: a QML view on the window's shared engine
// that shows either its help page or its main page. Its names ("Director"
// and "Presenter", the controller and its presenter, and what each page adds)
// live in the page's own context, so pages never see one another's. Made
// while a QmlPage::Sliced lives, its first page is built a slice at a time.
class BaseRightWidget : public QQuickWidget
{
    Q_OBJECT

public:
    BaseRightWidget(logic::ou::Director *director, QWidget *parent);

    virtual QString helpPage() const = 0;
    virtual QString mainPage() const = 0;

    // Calls the loaded root's clear(), so the dialog re-reads its object.
    void callQMLClearFunction();
    // After setMainPage, for a page opened to create something: the keyboard
    // goes to the page's first field. It goes back to the control it came
    // from (the create button) once the main page goes: saved, or left with
    // Escape.
    void takeKeyboard();
    // The context holding the page's names.
    QQmlContext *pageContext() const;

public slots:
    virtual void clearContext() = 0;
    void setHelpPage();
    void setMainPage();
    void showOk();
    void showError();

protected:
    // Sets a name the page reads.
    void setName(const QString &name, const QVariant &value);
    void setName(const QString &name, QObject *object);
    // Calls a function of the loaded root; nothing when it has none.
    void callRoot(const char *function);
    void callRoot(const char *function, const QVariant &argument);

    logic::ou::Director *m_director;

private:
    // A page built a slice at a time (a first visit) shows the controller's
    // message that came meanwhile once it is built: the last one, as a page
    // on show would have left it.
    void keepWhileBuilding(const char *function, const QString &message);
    void showKept();

    QmlPage *m_page = nullptr;
    // Had the keyboard, outside this page, when the main page was opened.
    QPointer<QWidget> m_opener;
    const char *m_keptFunction = nullptr;
    QString m_keptMessage;
};
