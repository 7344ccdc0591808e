#pragma once

#include "AppSection.h"
#include "Director.h"

#include <QCoreApplication>
#include <QPointer>

class EntityWidget;
class NoteListWidget;
class QStackedWidget;

// The notes vault in the workspace: the folder list on the left, the record
// page on the right, and the controller behind both. Every activation closes
// the record page and reloads the vault from the root. The pages are built on
// first use: when the section first becomes current or one is asked for.
class NoteSection : public AppSection
{
    Q_DECLARE_TR_FUNCTIONS(NoteSection)

public:
    explicit NoteSection(const logic::note::Director::Services &services = {});
    ~NoteSection() override;

    logic::note::Director *director() { return &m_director; }
    // Each builds the pages when they do not exist yet.
    NoteListWidget *listWidget();
    EntityWidget *entityWidget();

    QList<QUrl> pagesAhead() const override;

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override;
    void onDescribe(AppSectionInfo *info) const override;
    void onBuildWidgets() override;
    void onActivated() override;

private:
    template<class Record> void addRecord();
    logic::note::Folder *currentFolder() const;

    logic::note::Director m_director;
    QPointer<QStackedWidget> m_stack;
    QPointer<NoteListWidget> m_list;
    QPointer<EntityWidget> m_entity;
};
