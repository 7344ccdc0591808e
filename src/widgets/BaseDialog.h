#pragma once

#include <QDialog>

// A frameless dialog with a rounded, gradient-filled background. Subclasses
// build their content and load their style sheet through initStyleSheet.
class BaseDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BaseDialog(QWidget *parent = nullptr);

    // Reads the whole file or resource and makes its text, up to the first
    // zero byte, the dialog's style sheet; an unreadable file gives none.
    void initStyleSheet(const QString &path);

    virtual void initUi() = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
};
