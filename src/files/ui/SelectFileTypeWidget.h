#pragma once

#include "FileItemModel.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The left pane of the Files section: three exclusive buttons (favourites,
// received, sent). A signal leaves only when the type changes.
class SelectFileTypeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SelectFileTypeWidget(QWidget *parent = nullptr);

    FileSystem::TypeFile currentType() const { return m_currentType; }
    QPushButton *button(FileSystem::TypeFile type) const;

Q_SIGNALS:
    void pressFavorites();
    void pressIncomings();
    void pressOutgoings();

public Q_SLOTS:
    void onFavoritesClicked(bool checked);
    void onIncomingsClicked(bool checked);
    void onOutgoingsClicked(bool checked);

protected:
    void changeEvent(QEvent *event) override;

private:
    void clicked(FileSystem::TypeFile type, bool checked, void (SelectFileTypeWidget::*signal)());
    void retranslate();

    QLabel *m_header = nullptr;
    QPushButton *m_favorites = nullptr;
    QPushButton *m_incomings = nullptr;
    QPushButton *m_outgoings = nullptr;
    FileSystem::TypeFile m_currentType = FileSystem::Favorites;
};
