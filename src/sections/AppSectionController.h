#pragma once

#include "AppSectionInfo.h"
#include "IDynamicWidgetHandler.h"
#include "ObjectList.h"
#include "SectionEntryFocus.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QStackedLayout>
#include <QVariant>

#include <memory>
#include <vector>

class IAppSectionHandler;
class WSClient;

// Owns the sections, stacks their widgets into a left and a right layout in
// append order, keeps the current section and resets every section when the
// server reports a logout. A section that builds its widgets on first use
// holds its place in the layouts with an empty widget until it first becomes
// current; then its own widgets take that place. The keyboard, when it is in
// the sections, goes on into the section shown (SectionEntryFocus).
class AppSectionController : public QObject, public IDynamicWidgetHandler
{
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<AppSectionInfo> list READ list NOTIFY listChanged)
    Q_PROPERTY(QVariant current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY visibleCountChanged)

public:
    // link: whose logout resets the sections; null takes the process-wide link.
    explicit AppSectionController(QObject *parent = nullptr, WSClient *link = nullptr);
    ~AppSectionController() override;

    // Takes ownership of the section; returns its id. Its navigation entry is
    // complete at once; its widgets may come later (see above).
    QVariant append(IAppSectionHandler *section);

    QQmlListProperty<AppSectionInfo> list() { return m_list.qmlList(); }
    const ObjectList<AppSectionInfo> &infos() const { return m_list; }
    QVariant current() const { return m_currentId; }
    void setCurrent(const QVariant &id);
    int visibleCount() const { return m_visibleCount; }
    int currentIndex() const { return m_currentIndex; }

    // Both are created without parent; the panes they are put into own them.
    QStackedLayout *leftLayout() const { return m_leftLayout; }
    QStackedLayout *rightLayout() const { return m_rightLayout; }

    void handleDynamicWidget(QWidget *widget) override;

    // Builds the sections that build their widgets on first use (and may build
    // them ahead) before their first visit, in idle time: one section per turn of the event loop, a
    // while apart, their QML pages' objects a slice at a time (QmlPage::Ahead),
    // so that a first visit only shows them; a section that builds in steps
    // (IAppSectionHandler::buildAheadStep) one part per turn, then the rest
    // with its placing. Starts after delayMs. A section whose entry is hidden
    // (one the user may not open) is never built ahead, nor its pages read.
    // The pages of those sections (IAppSectionHandler::pagesAhead) have
    // their types read on the engine's loader thread shortly after the call.
    void buildAhead(int delayMs);

Q_SIGNALS:
    void listChanged();
    void currentChanged();
    void visibleCountChanged();
    void widgetActivated(QWidget *widget);
    // The keyboard went along into the section now current, but where a
    // screen reader following it hears nothing of which section that is
    // (see SectionEntryFocus::enter).
    void enteredUnnamed();

private:
    // The widgets that hold a section's place until it is built.
    struct Placeholders
    {
        QPointer<QWidget> left;
        QPointer<QWidget> right;
    };

    // Puts the section's own widgets in place of its placeholders.
    void placeWidgets(int position);
    void onCurentIndexChanged(int position);
    void onVisibleChanged(const AppSectionInfo *info);
    void resetSections();
    void buildNextAhead();
    void preparePagesAhead();
    // Whether the section's entry is on show in the navigation.
    bool isShown(int position) const;

    int m_currentIndex = -1;
    QVariant m_currentId;
    int m_visibleCount = 0;
    QPointer<QStackedLayout> m_leftLayout;
    QPointer<QStackedLayout> m_rightLayout;
    std::vector<std::unique_ptr<IAppSectionHandler>> m_sections;
    QHash<int, QVariant> m_idByIndex;
    QHash<int, Placeholders> m_placeholders;
    ObjectList<AppSectionInfo> m_list;
    SectionEntryFocus m_entryFocus;
    QMetaObject::Connection m_logoutConnection;
};
