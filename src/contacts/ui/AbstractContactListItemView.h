#pragma once

#include <QWidget>

class ZKModelAbstract;
class ZkIconWidget;

// The base of every row widget of the contact lists. A row holds its record
// as a QPointer: once a reload removes the record, getModel() is null and the
// row does nothing more.
class AbstractContactListItemView : public QWidget
{
    Q_OBJECT

public:
    explicit AbstractContactListItemView(QWidget *parent = nullptr);

    // The record the row shows; null once the store removed it.
    virtual ZKModelAbstract *getModel() const = 0;
    // Fills the row from its record; each subclass constructor calls it once.
    virtual void initUi() = 0;

protected:
    // A data URL (a header, a comma, the picture in Base64) goes to the
    // picture; anything without a comma shows the initials of the name.
    static void initIcon(ZkIconWidget *icon, const QByteArray &pictureData, const QString &name);
};
