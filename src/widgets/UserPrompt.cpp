#include "UserPrompt.h"

#include "Announcer.h"

#include "Functions.h"
#include "SafeFiles.h"
#include "WriteProblems.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QThreadPool>

namespace {

UserPrompt::Answerer *g_answerer = nullptr;

const QString kLastFolderKey = QStringLiteral("fileDialog/lastFolder");

// The last folder has a settings file of its own beside the program's. A
// write syncs the file, which waits for the disk (right after a large
// download was written, most of a second), and while it waits the file can
// be read by no other thread. So a worker writes it, and the window's thread
// does not read it meanwhile: while a store is queued or running, the folder
// is taken from here.
QMutex g_lastFolderLock; // guards the two below
QString g_lastFolderUnstored; // the newest folder not yet stored
int g_lastFolderStores = 0; // stores queued or running
bool g_lastFolderUnwritten = false; // the last store did not land
QMutex g_lastFolderStoring; // one store at a time, each with the newest folder

QString lastFolderFile()
{
    const QFileInfo settings(QSettings().fileName());
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral("-filedialog.conf"));
}

QString lastFolder()
{
    {
        QMutexLocker locker(&g_lastFolderLock);
        if (g_lastFolderStores > 0 || g_lastFolderUnwritten)
            return g_lastFolderUnstored;
    }
    const QString folder = QSettings(lastFolderFile(), QSettings::IniFormat).value(kLastFolderKey).toString();
    // Where earlier versions kept it.
    return folder.isEmpty() ? QSettings().value(kLastFolderKey).toString() : folder;
}

void storeLastFolder(const QString &folder)
{
    {
        QMutexLocker locker(&g_lastFolderLock);
        g_lastFolderUnstored = folder;
        ++g_lastFolderStores;
    }
    QThreadPool::globalInstance()->start([file = lastFolderFile()] {
        QMutexLocker storing(&g_lastFolderStoring);
        QString newest;
        {
            QMutexLocker locker(&g_lastFolderLock);
            newest = g_lastFolderUnstored;
        }
        // Owner-only, like the program's settings, from before its first write.
        QuorvelCommon::Functions::createOwnerOnly(file);
        QuorvelCommon::SafeFiles::restoreUncheckedWrite(file);
        bool whole = false;
        if (QuorvelCommon::SafeFiles::roomToWrite(file)) {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(kLastFolderKey, newest);
            whole = QuorvelCommon::SafeFiles::syncWhole(settings);
        }
        {
            QMutexLocker locker(&g_lastFolderLock);
            --g_lastFolderStores;
            g_lastFolderUnwritten = !whole;
        }
        WriteProblems *problems = WriteProblems::instance();
        if (whole) {
            problems->succeeded(file);
            return;
        }
        problems->failed(file, problems, [] {
            QString unwritten;
            {
                QMutexLocker locker(&g_lastFolderLock);
                unwritten = g_lastFolderUnstored;
            }
            storeLastFolder(unwritten);
        });
    });
}

// Where a file choice starts: the place the caller gives; none means the
// folder of the last choice, else the home folder (never the program's own
// folder, which is the current one); a bare file name is proposed there.
QString startingPlace(const QString &given)
{
    if (!given.isEmpty() && !QDir::isRelativePath(given))
        return given;
    QString folder = lastFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return given.isEmpty() ? folder : QDir(folder).filePath(given);
}

// The next choice starts where this one ended.
QString remembered(const QString &chosen, bool isFolder)
{
    if (!chosen.isEmpty())
        storeLastFolder(isFolder ? chosen : QFileInfo(chosen).absolutePath());
    return chosen;
}

std::function<void(const QString &)> remembering(std::function<void(const QString &)> done, bool isFolder)
{
    return [done = std::move(done), isFolder](const QString &chosen) {
        remembered(chosen, isFolder);
        if (done)
            done(chosen);
    };
}

// A scripted answer, handed over on a later turn of the event loop like a real dialog's.
void answerLater(const QPointer<QObject> &guard, const std::function<void(const QString &)> &done,
                 const QString &path)
{
    if (guard && done)
        QMetaObject::invokeMethod(
            guard, [guard, done, path] { done(path); }, Qt::QueuedConnection);
}

// Opens the dialog without waiting; done gets the first chosen path, empty for a cancel.
void openFileDialog(QFileDialog *dialog, QFileDialog::Options options, bool nonNative,
                    const QPointer<QObject> &guard, const std::function<void(const QString &)> &done,
                    const std::function<void(QWidget *)> &announce)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (nonNative)
        options |= QFileDialog::DontUseNativeDialog;
    dialog->setOptions(options);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, guard, done](int result) {
        const QStringList files = dialog->selectedFiles();
        if (guard && done)
            done(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    if (announce)
        announce(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

} // namespace

void UserPrompt::setAnswerer(Answerer *answerer)
{
    g_answerer = answerer;
}

UserPrompt::Answerer *UserPrompt::answerer()
{
    return g_answerer;
}

bool UserPrompt::ask(QWidget *parent, const QString &title, const QString &text)
{
    const QString yes = QCoreApplication::translate("UserPrompt", "Да");
    const QString no = QCoreApplication::translate("UserPrompt", "Нет");
    if (g_answerer)
        return g_answerer->answer({Kind::Question, title, text, {yes, no}, false, {}}) == 0;
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(yes);
    box.button(QMessageBox::No)->setText(no);
    // It opens on its safe answer: a key pressed at once changes nothing.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void UserPrompt::warn(QWidget *parent, const QString &title, const QString &text)
{
    if (g_answerer) {
        g_answerer->answer({Kind::Warning, title, text, {QStringLiteral("OK")}, false, {}});
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString UserPrompt::openFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter)
{
    const QString start = startingPlace(folder);
    if (g_answerer)
        return remembered(g_answerer->chooseFile({Kind::OpenFile, title, start, {}, false, filter}), false);
    return remembered(
        QFileDialog::getOpenFileName(parent, title, start, filter, nullptr, QFileDialog::DontResolveSymlinks),
        false);
}

QString UserPrompt::saveFileName(QWidget *parent, const QString &title, const QString &file,
                                 const QString &filter)
{
    const QString start = startingPlace(file);
    if (g_answerer)
        return remembered(g_answerer->chooseFile({Kind::SaveFile, title, start, {}, false, filter}), false);
    return remembered(
        QFileDialog::getSaveFileName(parent, title, start, filter, nullptr, QFileDialog::DontResolveSymlinks),
        false);
}

void UserPrompt::warning(QWidget *parent, const QString &title, const QString &text,
                         std::function<void(QWidget *)> dress)
{
    if (g_answerer) {
        g_answerer->answer({Kind::Warning, title, text, {QStringLiteral("OK")}, false, {}});
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    if (dress)
        dress(box);
    box->open();
}

void UserPrompt::information(QWidget *parent, const QString &title, const QString &text)
{
    information(parent, title, text, nullptr, {});
}

void UserPrompt::information(QWidget *parent, const QString &title, const QString &text, QObject *context,
                             std::function<void()> closed)
{
    QPointer<QObject> guard(context);
    if (g_answerer) {
        g_answerer->answer({Kind::Information, title, text, {QStringLiteral("OK")}, false, {}});
        // Like a real box: closed on a later turn of the event loop.
        if (guard && closed)
            QMetaObject::invokeMethod(
                guard, [guard, closed] { closed(); }, Qt::QueuedConnection);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    if (closed) {
        QObject::connect(box, &QMessageBox::finished, box, [guard, closed](int) {
            if (guard)
                closed();
        });
    }
    box->open();
}

void UserPrompt::question(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                          const QList<QPair<QString, QMessageBox::ButtonRole>> &buttons, QObject *context,
                          std::function<void(int)> done, std::function<void(QWidget *)> announce)
{
    QPointer<QObject> guard(context);
    if (g_answerer) {
        QStringList texts;
        for (const auto &button : buttons)
            texts.append(button.first);
        const int index = g_answerer->answer({Kind::Question, title, text, texts, false, {}});
        // Like a real box: the answer comes on a later turn of the event loop.
        if (guard && done)
            QMetaObject::invokeMethod(
                guard, [guard, done, index] { done(index); }, Qt::QueuedConnection);
        return;
    }
    auto *box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    // Before the buttons exist, so that style rules naming the box reach them.
    if (announce)
        announce(box);
    QList<QAbstractButton *> added;
    QPushButton *safe = nullptr;
    for (const auto &button : buttons) {
        QPushButton *made = box->addButton(button.first, button.second);
        added.append(made);
        // The questions ask before something that cannot be undone: the box
        // opens on the answer that leaves things as they are.
        if (!safe && (button.second == QMessageBox::NoRole || button.second == QMessageBox::RejectRole))
            safe = made;
    }
    if (safe)
        box->setDefaultButton(safe);
    QObject::connect(box, &QMessageBox::finished, box, [box, added, guard, done](int) {
        if (guard && done)
            done(added.indexOf(box->clickedButton()));
    });
    box->open();
    // A screen reader says the box's title and the button with the keyboard,
    // not the question itself: it is said after them.
    Announcer::announce(box, text);
}

void UserPrompt::saveFileName(QWidget *parent, const QString &caption, const QString &proposedPath,
                              bool nonNative, const QString &acceptLabel, QObject *context,
                              std::function<void(const QString &)> done,
                              std::function<void(QWidget *)> announce)
{
    QPointer<QObject> guard(context);
    const QString start = startingPlace(proposedPath);
    done = remembering(std::move(done), false);
    if (g_answerer) {
        answerLater(guard, done, g_answerer->chooseFile({Kind::SaveFile, caption, start, {}, nonNative, {}}));
        return;
    }
    auto *dialog = new QFileDialog(parent, caption, start);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (nonNative && !acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, acceptLabel);
    openFileDialog(dialog, QFileDialog::DontResolveSymlinks, nonNative, guard, done, announce);
}

void UserPrompt::chooseFolder(QWidget *parent, const QString &caption, const QString &folder, bool nonNative,
                              QObject *context, std::function<void(const QString &)> done,
                              std::function<void(QWidget *)> announce)
{
    QPointer<QObject> guard(context);
    const QString start = startingPlace(folder);
    done = remembering(std::move(done), true);
    if (g_answerer) {
        answerLater(guard, done, g_answerer->chooseFile({Kind::Folder, caption, start, {}, nonNative, {}}));
        return;
    }
    auto *dialog = new QFileDialog(parent, caption, start);
    dialog->setFileMode(QFileDialog::Directory);
    openFileDialog(dialog, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks, nonNative, guard,
                   done, announce);
}

void UserPrompt::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                              const QString &filter, bool nonNative, QObject *context,
                              std::function<void(const QString &)> done,
                              std::function<void(QWidget *)> announce)
{
    QPointer<QObject> guard(context);
    const QString start = startingPlace(folder);
    done = remembering(std::move(done), false);
    if (g_answerer) {
        answerLater(guard, done,
                    g_answerer->chooseFile({Kind::OpenFile, caption, start, {}, nonNative, filter}));
        return;
    }
    auto *dialog = new QFileDialog(parent, caption, start, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    openFileDialog(dialog, QFileDialog::DontResolveSymlinks, nonNative, guard, done, announce);
}
