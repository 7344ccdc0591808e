#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QZKLabel;

// An up/down picker over a list of texts, without wrap-around.
class ZkNumberEdit : public QFrame
{
    Q_OBJECT

public:
    explicit ZkNumberEdit(QWidget *parent = nullptr);

    // Appends the item and shows it.
    void addMyItem(const QString &item);
    QString getCurrentItem() const;

Q_SIGNALS:
    void sgItemChanged();

public Q_SLOTS:
    void clickBtUp();
    void clickBtDn();

private:
    void showItem(int index);

    QStringList m_items;
    QLabel *m_value = nullptr;
    QZKLabel *m_up = nullptr;
    QZKLabel *m_down = nullptr;
};
