/*
 * Checks the calls page of the settings as a user meets it: its widgets are found by object name,
 * operated, and compared with the stored settings. The parameters and the settings live for the
 * whole run, while init() clears the settings and builds a new page for each test. A test
 * therefore writes the stored values it needs first and then calls open(), which loads them into
 * the page. Devices come from a synthetic backend, and the folder choice is answered either by a
 * scripted prompt or by a real file dialog.
 */
#include "CallsSettingsWidget.h"
#include "Parameters.h"
#include "Screenshots.h"
#include "ScriptedPrompt.h"
#include "Settings.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using QuorvelSettings::Settings;

class TestCallsSettings : public QObject
{
    Q_OBJECT

private:
    // The settings are built on these parameters and the page on the settings and devices, by
    // plain pointer. Members are destroyed in reverse order, so the page goes first; keep the
    // order of these four.
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    std::unique_ptr<Settings> m_settings;
    SyntheticAudioBackend m_devices;
    std::unique_ptr<CallsSettingsWidget> m_page;

    // Looks the widget up anew on each call, since init() replaces the page between tests. The
    // names must match the object names in the page's form.
    template<class T> T *part(const char *name) const
    {
        T *found = m_page->findChild<T *>(QLatin1String(name));
        Q_ASSERT(found);
        return found;
    }
    QComboBox *inputs() const { return part<QComboBox>("comboBox"); }
    QComboBox *outputs() const { return part<QComboBox>("comboBox_2"); }
    QComboBox *sdp() const { return part<QComboBox>("comboBox_sdp"); }
    QGroupBox *streamer() const { return part<QGroupBox>("rezezUduzurerGroupBox"); }
    QLineEdit *folder() const { return part<QLineEdit>("sharedDirPath"); }
    QPushButton *folderButton() const { return part<QPushButton>("openDialogButton"); }
    QPushButton *save() const { return part<QPushButton>("save"); }

    // May be called again on the same page: init() then loads the stored values afresh and drops
    // unsaved edits. A failed QVERIFY here leaves open() but not the test that called it.
    void open()
    {
        m_page->init();
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }
    static QStringList texts(const QComboBox *box)
    {
        QStringList found;
        for (int i = 0; i < box->count(); ++i)
            found << box->itemText(i);
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        m_parameters->setId(42);
        m_settings = std::make_unique<Settings>(m_parameters.get());
        // Unsorted and with "Mic B" twice on purpose: firstOpening() expects "Default", "Mic A",
        // "Mic B".
        m_devices.setDevices(AudioMode::Input, {"Mic B", "Mic A", "Mic B"});
        m_devices.setDevices(AudioMode::Output, {"Speakers"});
    }

    void init()
    {
        // The store outlives a single test, so values saved by the one before are removed before
        // the new page can read them.
        m_settings->clear();
        m_page = std::make_unique<CallsSettingsWidget>(nullptr, m_settings.get(), &m_devices);
    }
    void cleanup() { m_page.reset(); }

    // With nothing stored, the page shows its defaults and offers nothing to save.
    void firstOpening()
    {
        QVERIFY(save()->isHidden()); // before init too
        QVERIFY(m_page->styleSheet().contains(QLatin1String("#openDialogButton:enabled")));
        open();
        QVERIFY(!streamer()->isChecked());
        QVERIFY(!folderButton()->isEnabled());
        QVERIFY(folder()->text().isEmpty());
        QCOMPARE(texts(inputs()), (QStringList {"Default", "Mic A", "Mic B"})); // each name once
        QCOMPARE(texts(outputs()), (QStringList {"Default", "Speakers"}));
        // Index 0 is "Default", which is chosen while no device name is stored.
        QCOMPARE(inputs()->currentIndex(), 0);
        QCOMPARE(outputs()->currentIndex(), 0);
        QCOMPARE(sdp()->currentText(), QStringLiteral("Режим совместимости"));
        QVERIFY(save()->isHidden());
        saveScreenshot(m_page.get(), QStringLiteral("settings-first"));
        // A checkable group box is toggled by the space key when it has the focus, so this ticks
        // the box as a keyboard user would.
        QTest::keyClick(streamer(), Qt::Key_Space);
        saveScreenshot(m_page.get(), QStringLiteral("settings-edited"));
    }

    // Regression: a device the system lists without a name was a blank entry
    // that chose what "Default" chooses and that a screen reader read as
    // nothing.
    void devicesWithoutNameLeftOut()
    {
        // A backend of its own, so the device lists shared by the other tests stay as
        // initTestCase() set them.
        SyntheticAudioBackend devices;
        devices.setDevices(AudioMode::Input, {"", "Mic A", "  "});
        devices.setDevices(AudioMode::Output, {""});
        m_page = std::make_unique<CallsSettingsWidget>(nullptr, m_settings.get(), &devices);
        open();
        QCOMPARE(texts(inputs()), (QStringList {"Default", "Mic A"}));
        QCOMPARE(texts(outputs()), (QStringList {"Default"}));
        // The page holds a pointer to the local backend, which ends with this function, before
        // cleanup() runs. The page must go first.
        m_page.reset();
    }

    // The stored number is not the position in the box. The entries are listed as compatibility,
    // new, old, so stored 0 shows the entry at index 1, stored 1 that at index 2 and stored 2 that
    // at index 0. The stored 7 matches none of them and falls back to compatibility.
    void sdpMapping_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("new version") << 0 << "Новая версия";
        QTest::newRow("old version") << 1 << "Старая версия";
        QTest::newRow("compatibility") << 2 << "Режим совместимости";
        QTest::newRow("out of range") << 7 << "Режим совместимости";
    }
    void sdpMapping()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        // Written by key as a bare number, so that 7, which has no mode, can be stored too.
        m_settings->setValue(Settings::m_sdpSemantics, stored);
        open();
        QCOMPARE(texts(sdp()), (QStringList {"Режим совместимости", "Новая версия", "Старая версия"}));
        QCOMPARE(sdp()->currentText(), shown);
        // Showing the fallback for 7 does not count as an edit, even though the entry shown stands
        // for another number than the stored one.
        QVERIFY(save()->isHidden());
    }

    void savingWritesAllFiveValues()
    {
        // Stored first, so that choosing another entry below is a real change and brings up the
        // save button.
        m_settings->setSdpSemantics(Settings::Compatibility);
        open();
        // Connected after open(), so the counts below come from saving and not from loading the
        // page.
        QSignalSpy inputChanged(m_settings.get(), &Settings::preferredAudioInputChanged);
        QSignalSpy outputChanged(m_settings.get(), &Settings::preferredAudioOutputChanged);
        sdp()->setCurrentText(QStringLiteral("Старая версия"));
        QVERIFY(save()->isVisible());
        QTest::mouseClick(save(), Qt::LeftButton);
        QVERIFY(save()->isHidden());
        QCOMPARE(m_settings->sdpSemantics(), 1);
        // The "Default" entry is stored by its name, not as an empty one.
        QCOMPARE(m_settings->preferredAudioInput(), QStringLiteral("Default"));
        QCOMPARE(m_settings->preferredAudioOutput(), QStringLiteral("Default"));
        // The streamer box was not touched, so it is saved as off, with an empty folder.
        QVERIFY(!m_settings->isUsedStreamer());
        QVERIFY(m_settings->getStreamerSharedDirPath().isEmpty());
        // Both device names are announced on every save, changed or not.
        QCOMPARE(inputChanged.count(), 1);
        QCOMPARE(outputChanged.count(), 1);
        sdp()->setCurrentText(QStringLiteral("Новая версия"));
        QTest::mouseClick(save(), Qt::LeftButton);
        QCOMPARE(m_settings->sdpSemantics(), 0);
        // Only the SDP entry changed before this second save, yet the input's count goes from 1 to
        // 2.
        QCOMPARE(inputChanged.count(), 2);
        QCOMPARE(outputChanged.last().first().toString(), QStringLiteral("Default"));
    }

    // The button follows a comparison with the stored values, not the fact that something was
    // touched: going back to the stored choice hides it again.
    void saveButtonTracksTheStore()
    {
        m_settings->setPreferredAudioInput(QStringLiteral("Mic B"));
        m_settings->setPreferredAudioOutput(QStringLiteral("Speakers"));
        open();
        QCOMPARE(inputs()->currentText(), QStringLiteral("Mic B"));
        // Stored is "Mic B": choosing "Mic A" differs and shows the button, choosing "Mic B" again
        // matches and hides it.
        inputs()->setCurrentText(QStringLiteral("Mic A"));
        QVERIFY(save()->isVisible());
        inputs()->setCurrentText(QStringLiteral("Mic B"));
        QVERIFY(save()->isHidden());

        // The output's stored name is empty: "Default" differs from it, so
        // after any change the button stays until the page is saved.
        m_settings->setPreferredAudioOutput(QString());
        open();
        // Loading alone does not show the button, although "Default" already differs from the
        // empty stored name. The comparison takes effect with the first change.
        QVERIFY(save()->isHidden());
        sdp()->setCurrentText(QStringLiteral("Новая версия"));
        QVERIFY(save()->isVisible());
        sdp()->setCurrentText(QStringLiteral("Режим совместимости"));
        QVERIFY(save()->isVisible());

        // Re-opening drops the edits.
        open();
        QVERIFY(save()->isHidden());
        QCOMPARE(sdp()->currentText(), QStringLiteral("Режим совместимости"));
    }

    void streamerBoxEnablesTheFolder()
    {
        // Both device names are stored so that the page can match the store completely. With an
        // empty name, "Default" would differ from it and the button would stay visible after the
        // box is unticked.
        m_settings->setPreferredAudioInput(QStringLiteral("Mic A"));
        m_settings->setPreferredAudioOutput(QStringLiteral("Speakers"));
        open();
        QVERIFY(!folderButton()->isEnabled());
        QTest::keyClick(streamer(), Qt::Key_Space); // as the user ticks it
        QVERIFY(streamer()->isChecked());
        QVERIFY(folderButton()->isEnabled());
        QVERIFY(save()->isVisible());
        QTest::keyClick(streamer(), Qt::Key_Space);
        QVERIFY(save()->isHidden());
    }

    // The column "changes" says whether the folder shown, and with it the save button, should
    // react to the answer. An empty answer stands for a cancelled dialog, and choosing the folder
    // already saved is no change.
    void folderChoice_data()
    {
        QTest::addColumn<bool>("autoCollapse");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("changes");
        QTest::newRow("own dialog, new folder") << true << "/srv/streamer" << true;
        QTest::newRow("platform dialog, new folder") << false << "/srv/streamer" << true;
        QTest::newRow("cancelled") << false << "" << false;
        QTest::newRow("the saved folder") << true << "/srv/saved" << false;
    }
    void folderChoice()
    {
        QFETCH(bool, autoCollapse);
        QFETCH(QString, chosen);
        QFETCH(bool, changes);
        m_settings->setAutoCollapse(autoCollapse);
        // The folder button is enabled only while the streamer box is ticked; without this the
        // click below would do nothing.
        m_settings->setUsedStreamer(true);
        m_settings->setStreamerSharedDirPath(QStringLiteral("/srv/saved"));
        // Stored for the same reason as in streamerBoxEnablesTheFolder(): the visibility of the
        // save button should depend on the folder alone.
        m_settings->setPreferredAudioInput(QStringLiteral("Mic A"));
        m_settings->setPreferredAudioOutput(QStringLiteral("Speakers"));
        open();
        // Answers the request in place of a dialog. It has to exist, with its answer set, before
        // the click.
        TestSupport::ScriptedPrompt prompt;
        prompt.chooseNext(chosen);
        QSignalSpy watched(m_page.get(), &CallsSettingsWidget::newWatchedWidget);
        QTest::mouseClick(folderButton(), Qt::LeftButton);
        QTRY_COMPARE(prompt.seen().size(), 1);
        const UserPrompt::Request request = prompt.seen().first();
        QCOMPARE(request.kind, UserPrompt::Kind::Folder);
        QCOMPARE(request.title, QStringLiteral("Разделяемый каталог."));
        QCOMPARE(request.text, QStringLiteral("/srv/saved"));
        QCOMPARE(request.nonNativeDialog, autoCollapse);
        // The answer comes on a later turn.
        const QString expected = changes ? chosen : QStringLiteral("/srv/saved");
        QTRY_COMPARE(folder()->text(), expected);
        // Where nothing changes, the comparison above passes at once, perhaps before the answer
        // has come. The wait gives a late answer the time to do damage, and the text is then
        // compared again.
        QTest::qWait(50);
        QCOMPARE(folder()->text(), expected);
        QCOMPARE(save()->isVisible(), changes);
        QCOMPARE(watched.count(), 0); // no dialog was made
    }

    // The shell watches our own dialog: it is announced before it shows.
    void ownDialogIsAnnounced_data()
    {
        QTest::addColumn<bool>("autoCollapse");
        QTest::newRow("auto-collapse on") << true;
        QTest::newRow("auto-collapse off") << false;
    }
    // Runs with the real QFileDialog, unlike folderChoice(), to check the options it is made with
    // and the moment of its announcement.
    void ownDialogIsAnnounced()
    {
        QFETCH(bool, autoCollapse);
        QTemporaryDir base;
        // The dialog can only accept a folder that exists, so the one to be chosen is made first.
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("shared")));
        m_settings->setAutoCollapse(autoCollapse);
        m_settings->setUsedStreamer(true);
        m_settings->setStreamerSharedDirPath(base.path());
        open();
        QList<bool> visibleWhenAnnounced;
        // Visibility is noted inside the signal, because by the time the test can look the dialog
        // is already showing.
        connect(m_page.get(), &CallsSettingsWidget::newWatchedWidget, this,
                [&visibleWhenAnnounced](QWidget *dialog) { visibleWhenAnnounced << dialog->isVisible(); });
        QTest::mouseClick(folderButton(), Qt::LeftButton);
        QFileDialog *dialog = nullptr;
        // Finds the dialog and keeps its pointer within the polled condition, as it may be made
        // and shown on a later turn.
        QTRY_VERIFY((dialog = m_page->findChild<QFileDialog *>()) && dialog->isVisible());
        // One announcement, made while still hidden, with auto-collapse on; none at all with it
        // off, where the platform's dialog is allowed.
        QCOMPARE(visibleWhenAnnounced, autoCollapse ? QList<bool> {false} : QList<bool> {});
        QCOMPARE(dialog->testOption(QFileDialog::DontUseNativeDialog), autoCollapse);
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Разделяемый каталог."));
        dialog->selectFile(base.filePath(QStringLiteral("shared")));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
        QTRY_COMPARE(folder()->text(), base.filePath(QStringLiteral("shared")));
        QVERIFY(save()->isVisible());
    }
};

QUORVEL_TEST_MAIN(TestCallsSettings)
#include "tst_callssettings.moc"
