#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// The small dialog in which one server address is typed. It opens without a
// nested event loop: getText() shows it and returns at once.
class ServerEditorDialog : public QDialog
{
    Q_OBJECT

public:
    ServerEditorDialog(QWidget *parent, const QString &title, const QString &labelText,
                       const QString &initialText, Qt::WindowFlags flags = Qt::WindowFlags());

    // Opens the dialog (modal to its window) and returns at once. Once the
    // user confirms, done gets the typed text and the field is emptied;
    // nothing is called for a cancel, nor when context is gone by then. The
    // dialog deletes itself when it closes.
    void getText(QObject *context, std::function<void(const QString &)> done);

    // Whether the last run ended with OK.
    bool isAccepted() const { return m_accepted; }

    // A host name, optionally followed by "/wss", "/ws" or ":" and a port.
    static const QString kHostPattern;

public Q_SLOTS:
    void serverNameChanged(QString name);
    void accepted();
    void rejected();
    void open() override;
    void done(int r) override;
    void accept() override;
    void reject() override;

private:
    bool m_accepted = false;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_okButton = nullptr;
};
