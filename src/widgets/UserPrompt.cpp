#include "UserPrompt.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

UserPrompt::Answerer *g_answerer = nullptr;

} // namespace

bool UserPrompt::ask(QWidget *parent, const QString &title, const QString &text)
{
    if (g_answerer)
        return g_answerer->confirm({Kind::Question, parent, title, text, {}});
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("UserPrompt", "Да"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("UserPrompt", "Нет"));
    return box.exec() == QMessageBox::Yes;
}

void UserPrompt::warn(QWidget *parent, const QString &title, const QString &text)
{
    if (g_answerer) {
        g_answerer->confirm({Kind::Warning, parent, title, text, {}});
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString UserPrompt::openFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter)
{
    if (g_answerer)
        return g_answerer->chooseFile({Kind::OpenFile, parent, title, folder, filter});
    return QFileDialog::getOpenFileName(parent, title, folder, filter, nullptr,
                                        QFileDialog::DontResolveSymlinks);
}

QString UserPrompt::saveFileName(QWidget *parent, const QString &title, const QString &file,
                                 const QString &filter)
{
    if (g_answerer)
        return g_answerer->chooseFile({Kind::SaveFile, parent, title, file, filter});
    return QFileDialog::getSaveFileName(parent, title, file, filter, nullptr,
                                        QFileDialog::DontResolveSymlinks);
}

void UserPrompt::setAnswerer(Answerer *answerer)
{
    g_answerer = answerer;
}

ScriptedPromptAnswerer::ScriptedPromptAnswerer()
{
    UserPrompt::setAnswerer(this);
}

ScriptedPromptAnswerer::~ScriptedPromptAnswerer()
{
    UserPrompt::setAnswerer(nullptr);
}

bool ScriptedPromptAnswerer::confirm(const UserPrompt::Request &request)
{
    requests.append(request);
    return answers.isEmpty() ? true : answers.takeFirst();
}

QString ScriptedPromptAnswerer::chooseFile(const UserPrompt::Request &request)
{
    requests.append(request);
    return files.isEmpty() ? QString() : files.takeFirst();
}
