#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The small modal dialog in which one server address is typed.
class ServerEditorDialog : public QDialog
{
    Q_OBJECT

public:
    // accepted: set to whether the user confirmed; may be null.
    ServerEditorDialog(QWidget *parent, const QString &title, const QString &labelText,
                       const QString &initialText, bool *accepted, Qt::WindowFlags flags = Qt::WindowFlags());

    // Runs the dialog modally; returns the typed text and empties the field.
    QString getText();

    // A host name, optionally followed by "/wss", "/ws" or ":" and a port.
    static const QString kHostPattern;

public Q_SLOTS:
    void serverNameChanged(QString name);
    void accepted();
    void rejected();
    void open() override;
    int exec() override;
    void done(int r) override;
    void accept() override;
    void reject() override;

private:
    bool *m_accepted = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_okButton = nullptr;
};
