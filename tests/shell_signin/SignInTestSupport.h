#pragma once

#include "Parameters.h"
#include "Settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace SignInTest {

// The user sees the English catalogue by default.
inline std::unique_ptr<QTranslator> installEnglish()
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/translations/en.qm")))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

// A settings store of the test's own (each test runs with a private HOME).
struct Store
{
    Store()
        : parameters(QDir::temp().filePath(QStringLiteral("no-update-file")))
        , settings(&parameters)
    {
        settings.clear();
    }

    QuorvelSettings::Parameters parameters;
    QuorvelSettings::Settings settings;
};

inline QLineEdit *edit(QWidget &page, const char *name)
{
    return page.findChild<QLineEdit *>(QLatin1String(name));
}

inline QString labelText(QWidget &page, const char *name)
{
    return page.findChild<QLabel *>(QLatin1String(name))->text();
}

inline void click(QWidget &page, const char *button)
{
    QTest::mouseClick(page.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
}

// Types the text key by key; characters outside ASCII go as text events.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x80)
            QTest::keyClick(widget, char(character.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

// Runs the action on the next modal window that opens (message box or
// dialog), so that a modal call in the test never blocks.
class ModalDriver : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    explicit ModalDriver(Action action)
        : m_action(std::move(action))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            m_timer.stop();
            m_ran = true;
            m_action(modal);
        });
        m_timer.start();
    }

    bool ran() const { return m_ran; }

private:
    Action m_action;
    QTimer m_timer;
    bool m_ran = false;
};

} // namespace SignInTest
