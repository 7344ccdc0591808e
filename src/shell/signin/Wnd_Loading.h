#pragma once

#include <QPixmap>
#include <QWidget>

class LoadingPicture;
class RippleButton;
class VersionText;

namespace QuorvelSettings {
class Settings;
}

// The waiting page: the turning picture, optionally with a button that gives
// up the connection attempt, on the sign-in pages' paper with their corner
// pictures and the version (whose tooltip names the stored session). Plain
// widgets drawn as the QML sign-in pages are, so that the first window needs
// no QML engine.
class Wnd_Loading : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool needShowDisconnectButton READ needShowDisconnectButton CONSTANT)

public:
    // settings: where the stored session is read; the process-wide store when null.
    explicit Wnd_Loading(bool needShowDisconnectButton, QWidget *parent = nullptr,
                         QuorvelSettings::Settings *settings = nullptr);

    bool needShowDisconnectButton() const { return m_needShowDisconnectButton; }
    QString sessionShort() const;

    LoadingPicture *picture() const { return m_picture; }
    // Null without the button.
    RippleButton *disconnectButton() const { return m_disconnect; }
    VersionText *versionText() const { return m_version; }

Q_SIGNALS:
    void requestDisconnect();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeChildren();
    void retranslate();

    const bool m_needShowDisconnectButton;
    QuorvelSettings::Settings *m_settings = nullptr;
    QPixmap m_topLeft;
    QPixmap m_bottomRight;
    LoadingPicture *m_picture = nullptr;
    RippleButton *m_disconnect = nullptr;
    VersionText *m_version = nullptr;
};
