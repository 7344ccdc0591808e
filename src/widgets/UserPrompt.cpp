#include "UserPrompt.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>

namespace {

UserPrompt::Answerer *g_answerer = nullptr;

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
    if (g_answerer)
        return g_answerer->chooseFile({Kind::OpenFile, title, folder, {}, false, filter});
    return QFileDialog::getOpenFileName(parent, title, folder, filter, nullptr,
                                        QFileDialog::DontResolveSymlinks);
}

QString UserPrompt::saveFileName(QWidget *parent, const QString &title, const QString &file,
                                 const QString &filter)
{
    if (g_answerer)
        return g_answerer->chooseFile({Kind::SaveFile, title, file, {}, false, filter});
    return QFileDialog::getSaveFileName(parent, title, file, filter, nullptr,
                                        QFileDialog::DontResolveSymlinks);
}

void UserPrompt::warning(QWidget *parent, const QString &title, const QString &text)
{
    if (g_answerer) {
        g_answerer->answer({Kind::Warning, title, text, {QStringLiteral("OK")}, false, {}});
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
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
    for (const auto &button : buttons)
        added.append(box->addButton(button.first, button.second));
    QObject::connect(box, &QMessageBox::finished, box, [box, added, guard, done](int) {
        if (guard && done)
            done(added.indexOf(box->clickedButton()));
    });
    box->open();
}

void UserPrompt::saveFileName(QWidget *parent, const QString &caption, const QString &proposedPath,
                              bool nonNative, const QString &acceptLabel, QObject *context,
                              std::function<void(const QString &)> done,
                              std::function<void(QWidget *)> announce)
{
    QPointer<QObject> guard(context);
    if (g_answerer) {
        answerLater(guard, done,
                    g_answerer->chooseFile({Kind::SaveFile, caption, proposedPath, {}, nonNative, {}}));
        return;
    }
    auto *dialog = new QFileDialog(parent, caption, proposedPath);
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
    if (g_answerer) {
        answerLater(guard, done, g_answerer->chooseFile({Kind::Folder, caption, folder, {}, nonNative, {}}));
        return;
    }
    auto *dialog = new QFileDialog(parent, caption, folder);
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
    if (g_answerer) {
        answerLater(guard, done,
                    g_answerer->chooseFile({Kind::OpenFile, caption, folder, {}, nonNative, filter}));
        return;
    }
    auto *dialog = new QFileDialog(parent, caption, folder, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    openFileDialog(dialog, QFileDialog::DontResolveSymlinks, nonNative, guard, done, announce);
}
