#include "UserPrompt.h"

#include <QFileDialog>
#include <QPointer>
#include <QPushButton>

namespace {

UserPrompt::Answerer *g_answerer = nullptr;

} // namespace

void UserPrompt::setAnswerer(Answerer *answerer)
{
    g_answerer = answerer;
}

UserPrompt::Answerer *UserPrompt::answerer()
{
    return g_answerer;
}

void UserPrompt::warning(QWidget *parent, const QString &title, const QString &text)
{
    if (g_answerer) {
        g_answerer->answer({Kind::Warning, title, text, {QStringLiteral("OK")}, false});
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->open();
}

void UserPrompt::question(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                          const QList<QPair<QString, QMessageBox::ButtonRole>> &buttons, QObject *context,
                          std::function<void(int)> done)
{
    QPointer<QObject> guard(context);
    if (g_answerer) {
        QStringList texts;
        for (const auto &button : buttons)
            texts.append(button.first);
        const int index = g_answerer->answer({Kind::Question, title, text, texts, false});
        // Like a real box: the answer comes on a later turn of the event loop.
        if (guard && done)
            QMetaObject::invokeMethod(guard, [guard, done, index] { done(index); }, Qt::QueuedConnection);
        return;
    }
    auto *box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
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
        const QString path = g_answerer->chooseFile({Kind::SaveFile, caption, proposedPath, {}, nonNative});
        if (guard && done)
            QMetaObject::invokeMethod(guard, [guard, done, path] { done(path); }, Qt::QueuedConnection);
        return;
    }
    auto *dialog = new QFileDialog(parent, caption, proposedPath);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QFileDialog::Options options = QFileDialog::DontResolveSymlinks;
    if (nonNative)
        options |= QFileDialog::DontUseNativeDialog;
    dialog->setOptions(options);
    if (nonNative && !acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, acceptLabel);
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
