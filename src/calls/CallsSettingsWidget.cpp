/*
 * Runs the settings page for calls: use of the streamer and its shared folder, the audio input and
 * output, and the SDP mode. init reads the stored values into the m_saved members and then fills
 * the controls from them. Each later change compares the controls with those members and shows the
 * save button only while something differs. Saving writes the controls to the settings and makes
 * them the new basis for comparison.
 */
#include "CallsSettingsWidget.h"

#include "AudioBackend.h"
#include "Functions.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "TextScale.h"
#include "Ui_CallsSettingsWidget.h"
#include "UserPrompt.h"
#include "calls_logging.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

namespace {

using QuorvelSettings::Settings;

// The SDP list: its texts and the stored value of each entry, in list order.
struct SdpEntry
{
    // The untranslated source text; tr is applied when the list is filled and again on a language
    // change.
    const char *text;
    Settings::SdpSemantics value;
};

const SdpEntry kSdpEntries[] = {
    {QT_TRANSLATE_NOOP("CallsSettingsWidget", "Режим совместимости"), Settings::Compatibility},
    {QT_TRANSLATE_NOOP("CallsSettingsWidget", "Новая версия"), Settings::NewVersion},
    {QT_TRANSLATE_NOOP("CallsSettingsWidget", "Старая версия"), Settings::OldVersion},
};

// The position of the stored value; an unknown value shows the first entry.
int sdpPositionOf(int value)
{
    // Maps a stored value to its place in the list, since the two need not be the same number.
    for (int position = 0; position < int(std::size(kSdpEntries)); ++position) {
        if (kSdpEntries[position].value == value)
            return position;
    }
    return 0;
}

// Loads the page's style sheet from the resources and passes it through TextScale. qstrnlen is
// bounded by the array's size, so text without a zero byte is used whole.
QString pageStyleSheet()
{
    const QByteArray text = QuorvelCommon::Functions::getResFile(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Settings/CallsSettingsWidget.qss")));
    // Up to the first zero byte, as a C string would be read.
    return QuorvelCommon::TextScale::styleSheet(
        QString::fromUtf8(text.constData(), int(qstrnlen(text.constData(), uint(text.size())))));
}

} // namespace

// Builds the form and its connections but loads no values; that is left to init. Null settings
// mean the shared instance, and a null backend is replaced by the system one when the devices are
// listed.
CallsSettingsWidget::CallsSettingsWidget(QWidget *parent, QuorvelSettings::Settings *settings,
                                         AudioBackend *backend)
    : QWidget(parent)
    , m_form(std::make_unique<Ui_CallsSettingsWidget>())
    , m_settings(settings ? settings : Settings::getInstance())
    , m_backend(backend)
    , m_defaultInputText(QStringLiteral("Default"))
    , m_defaultOutputText(QStringLiteral("Default"))
{
    m_form->setupUi(this);
    setStyleSheet(pageStyleSheet());
    connect(m_form->openDialogButton, &QPushButton::clicked, this,
            &CallsSettingsWidget::onOpenDialogButtonClick);
    connect(m_form->save, &QPushButton::clicked, this, &CallsSettingsWidget::onSaveClick);
    // clicked comes from the user only, not from setChecked, so init can set the box without
    // triggering a comparison. The combo boxes' currentTextChanged also fires on changes made by
    // code.
    connect(m_form->rezezUduzurerGroupBox, &QGroupBox::clicked, this, &CallsSettingsWidget::settingsUpdated);
    connect(m_form->comboBox, &QComboBox::currentTextChanged, this, &CallsSettingsWidget::settingsUpdated);
    connect(m_form->comboBox_2, &QComboBox::currentTextChanged, this, &CallsSettingsWidget::settingsUpdated);
    connect(m_form->comboBox_sdp, &QComboBox::currentTextChanged, this,
            &CallsSettingsWidget::settingsUpdated);
    m_form->save->hide();
}

CallsSettingsWidget::~CallsSettingsWidget() = default;

// Loads the page and can be called again to discard unsaved edits. The m_saved members are set
// before the lists are filled, because filling them already triggers settingsUpdated, which
// compares against these members.
void CallsSettingsWidget::init()
{
    qCInfo(lcCallsSettings) << Q_FUNC_INFO;
    m_savedUsedStreamer = m_settings->isUsedStreamer();
    m_savedSharedDir = m_settings->getStreamerSharedDirPath();
    m_savedInput = m_settings->preferredAudioInput();
    m_savedOutput = m_settings->preferredAudioOutput();
    m_savedSdpSemantics = m_settings->sdpSemantics();

    m_form->rezezUduzurerGroupBox->setChecked(m_savedUsedStreamer);
    m_form->sharedDirPath->setText(m_savedSharedDir);
    m_form->save->hide();

    fillSdpList(m_savedSdpSemantics);
    fillDevices(m_form->comboBox, true, m_defaultInputText, m_savedInput);
    fillDevices(m_form->comboBox_2, false, m_defaultOutputText, m_savedOutput);
    // Hidden again because filling the lists may have shown the button: they pass through
    // intermediate selections that differ from the saved values.
    m_form->save->hide();
}

// Each entry carries its stored value as item data, so the choice can be read back without
// depending on the translated text.
void CallsSettingsWidget::fillSdpList(int selectedValue)
{
    QComboBox *box = m_form->comboBox_sdp;
    box->clear();
    for (const SdpEntry &entry : kSdpEntries)
        box->addItem(tr(entry.text), int(entry.value));
    box->setCurrentIndex(sdpPositionOf(selectedValue));
}

// Lists the default entry first, then the device names sorted and without duplicates. With devices
// "Mic B", "Mic A" and "Mic A" the list is Default, Mic A, Mic B, and a saved "Mic B" selects
// index 2. A saved name that is not present, or an empty one, selects index 0.
void CallsSettingsWidget::fillDevices(QComboBox *box, bool input, const QString &defaultText,
                                      const QString &saved)
{
    AudioBackend *backend = m_backend ? m_backend : AudioBackend::system();
    QSet<QString> unique;
    // A device without a name would be a blank entry that chooses what the
    // default entry chooses, read as nothing.
    for (const AudioDevice &device : backend->devices(input ? AudioMode::Input : AudioMode::Output)) {
        if (!device.name.trimmed().isEmpty())
            unique.insert(device.name);
    }
    QStringList names = unique.values();
    // QSet has no fixed order; sorting keeps the list the same from one opening to the next.
    names.sort();
    box->clear();
    box->addItem(defaultText);
    box->addItems(names);
    const int found = box->findText(saved, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(found >= 0 && !saved.isEmpty() ? found : 0);
}

int CallsSettingsWidget::currentSdpValue() const
{
    return m_form->comboBox_sdp->currentData().toInt();
}

// Checks all five values, not just the one that changed, so undoing one edit does not hide the
// button while another remains.
void CallsSettingsWidget::settingsUpdated()
{
    const bool changed = m_form->rezezUduzurerGroupBox->isChecked() != m_savedUsedStreamer
        || m_form->sharedDirPath->text() != m_savedSharedDir
        || m_form->comboBox->currentText() != m_savedInput
        || m_form->comboBox_2->currentText() != m_savedOutput || currentSdpValue() != m_savedSdpSemantics;
    m_form->save->setVisible(changed);
}

void CallsSettingsWidget::onOpenDialogButtonClick()
{
    qCInfo(lcCallsSettings) << Q_FUNC_INFO;
    const bool ownDialog = m_settings->getAutoCollapse();
    // Stays empty unless getAutoCollapse is on; only then is the dialog announced through
    // newWatchedWidget.
    std::function<void(QWidget *)> announce;
    if (ownDialog)
        announce = [this](QWidget *dialog) { Q_EMIT newWatchedWidget(dialog); };
    UserPrompt::chooseFolder(
        this, tr("Разделяемый каталог."), m_savedSharedDir, ownDialog, this,
        [this](const QString &folder) { onFolderChosen(folder); }, announce);
}

// Takes the result of the folder dialog. An empty result leaves the field alone. The new path is
// only shown here; it reaches the settings in onSaveClick.
void CallsSettingsWidget::onFolderChosen(const QString &folder)
{
    if (folder.isEmpty() || folder == m_savedSharedDir)
        return;
    m_form->sharedDirPath->setText(folder);
    // Called directly because the path field's own signals are not connected to the comparison.
    settingsUpdated();
}

// Writes all five values, changed or not, and updates each m_saved member alongside its setting,
// so the next comparison starts from what was stored. With the default device chosen, the entry's
// text "Default" is stored, and fillDevices finds it again at index 0.
void CallsSettingsWidget::onSaveClick()
{
    qCInfo(lcCallsSettings) << Q_FUNC_INFO;
    m_savedUsedStreamer = m_form->rezezUduzurerGroupBox->isChecked();
    m_settings->setUsedStreamer(m_savedUsedStreamer);
    m_savedSharedDir = m_form->sharedDirPath->text();
    m_settings->setStreamerSharedDirPath(m_savedSharedDir);
    m_savedInput = m_form->comboBox->currentText();
    m_settings->setPreferredAudioInput(m_savedInput);
    m_savedOutput = m_form->comboBox_2->currentText();
    m_settings->setPreferredAudioOutput(m_savedOutput);
    m_savedSdpSemantics = currentSdpValue();
    m_settings->setSdpSemantics(Settings::SdpSemantics(m_savedSdpSemantics));
    m_form->save->hide();
}

void CallsSettingsWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_form->retranslateUi(this);
        QComboBox *box = m_form->comboBox_sdp;
        // The SDP entries were added in code, so retranslateUi does not cover them. Replacing only
        // the text keeps the selection and the item data, which means the SDP comparison is not
        // affected by the language. The check against count allows for a list not filled yet.
        for (int position = 0; position < box->count() && position < int(std::size(kSdpEntries)); ++position)
            box->setItemText(position, tr(kSdpEntries[position].text));
    }
    QWidget::changeEvent(event);
}

#include "moc_CallsSettingsWidget.cpp"
