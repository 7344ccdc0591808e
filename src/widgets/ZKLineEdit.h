#pragma once

#include <QLineEdit>

class QToolButton;

// A line edit with its own clear button, shown while the field holds text,
// and two signals telling whether the user's last edit left text behind.
class ZKLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ZKLineEdit(QWidget *parent = nullptr);

    void initClearButton();

Q_SIGNALS:
    void workOnTheTextIsActive();
    void workOnTheTextIsOver();

public Q_SLOTS:
    void test(const QString &text);
    void switchCleatButtonHidden(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QToolButton *m_clearButton = nullptr;
};
