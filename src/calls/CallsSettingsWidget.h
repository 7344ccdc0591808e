#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class AudioBackend;
class QComboBox;
class Ui_CallsSettingsWidget;

namespace QuorvelSettings {
class Settings;
} // namespace QuorvelSettings

// The Settings section's calls page: whether one-to-one calls go through the
// external streamer and the folder it shares, the preferred microphone and
// loudspeaker, and the SDP semantics handed to the engine. It edits five
// values of the settings store and nothing else. The host calls init() each
// time it opens the page; the save button shows while the page differs from
// the store.
class CallsSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    // settings: the store (null: the process's); backend: where the device
    // lists come from (null: the process's audio backend). Neither is owned.
    explicit CallsSettingsWidget(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr,
                                 AudioBackend *backend = nullptr);
    ~CallsSettingsWidget() override;

    // Loads the stored values and the present devices; unsaved edits are dropped.
    void init();

public Q_SLOTS:
    void onOpenDialogButtonClick();
    void onSaveClick();
    void settingsUpdated();

Q_SIGNALS:
    // Our own folder dialog, just before it is shown (auto-collapse on).
    void newWatchedWidget(QWidget *widget);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fillSdpList(int selectedValue);
    void fillDevices(QComboBox *box, bool input, const QString &defaultText, const QString &saved);
    int currentSdpValue() const;
    void onFolderChosen(const QString &folder);

    std::unique_ptr<Ui_CallsSettingsWidget> m_form;
    QuorvelSettings::Settings *m_settings;
    AudioBackend *m_backend;
    bool m_savedUsedStreamer = false;
    QString m_savedSharedDir;
    QString m_savedInput;
    QString m_savedOutput;
    int m_savedSdpSemantics = 2;
    const QString m_defaultInputText;
    const QString m_defaultOutputText;
};
