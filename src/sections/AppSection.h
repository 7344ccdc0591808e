#pragma once

#include "AppSectionInfo.h"
#include "IAppSectionHandler.h"

// The base of every section. Each constructed section takes the next id of a
// process-wide counter (0 first, never reset), so sections of a later
// workspace continue the numbering. Sections override only the on* hooks.
//
// A section either builds its widgets with itself, or on first use: then the
// workspace shows its navigation entry at once (onDescribe) and the widgets
// are built (onBuildWidgets) when the section first becomes current or when
// the section itself first needs them, or ahead of that in idle time (part
// by part where it builds in steps, onBuildAheadStep); a section built on its
// first visit is never built ahead.
class AppSection : public IAppSectionHandler
{
public:
    enum class Widgets { BuiltWithSection, BuiltOnFirstUse, BuiltOnFirstVisit };

    explicit AppSection(Widgets widgets = Widgets::BuiltWithSection);
    ~AppSection() override = default;

    AppSection(const AppSection &) = delete;
    AppSection &operator=(const AppSection &) = delete;

    Data entry() final;
    Data load() final;
    void setActive(bool active) final;
    void reset() final;
    bool buildsAhead() const final { return m_widgets == Widgets::BuiltOnFirstUse; }
    bool buildAheadStep() final;

    QVariant id() const { return m_info.id(); }
    AppSectionInfo *info() { return &m_info; }
    const AppSectionInfo *info() const { return &m_info; }
    // Whether the widgets exist: always for a section built with them.
    bool widgetsBuilt() const { return m_widgetsBuilt; }

    // The id the next constructed section will take.
    static int nextId();

protected:
    // Fills the two widgets and describes the section through data->info.
    virtual void onLoaded(IAppSectionHandler::Data *data) const = 0;
    // A section built on first use: describes its navigation entry (at least
    // icon and title) without building anything.
    virtual void onDescribe(AppSectionInfo *info) const { Q_UNUSED(info) }
    // A section built on first use: builds its widgets, those not built
    // ahead yet; runs once.
    virtual void onBuildWidgets() { }
    // A section built on first use that builds ahead in steps: builds the
    // next part and returns true, or returns false when all parts are built.
    // Never called once the widgets are built.
    virtual bool onBuildAheadStep() { return false; }
    virtual void onActivated() { }
    virtual void onDeactivated() { }
    virtual void onReseted() { }

    // Builds the widgets when they do not exist yet.
    void buildWidgets();

private:
    Data describe(bool withWidgets);

    AppSectionInfo m_info;
    const Widgets m_widgets;
    bool m_widgetsBuilt;
};
