/*
 * Loads the search index module once and hands out its function table. The first functions() call
 * runs loadFunctions(), which accepts the table only if its size agrees and otherwise logs and
 * keeps the reason; failure() reads that reason without starting a load.
 */
#include "SearchIndexModule.h"

#include "ProgramModules.h"
#include "SearchIndexFunctions.h"
#include "search_logging.h"

#include <QAtomicInt>

namespace {

// Why the module is not loaded, once functions() has tried; written before
// g_tried is set.
QString g_failure;
QAtomicInt g_tried(0);

const SearchIndexFunctions *loadFunctions()
{
    QString failure;
    QString place;
    const auto entry = reinterpret_cast<SearchIndexEntry>(QuorvelCommon::ProgramModules::loadEntry(
        SearchIndexModule::fileName(), QUORVEL_SEARCH_INDEX_ENTRY, &failure, &place));
    const SearchIndexFunctions *functions = entry ? entry() : nullptr;
    if (functions && functions->size == sizeof(SearchIndexFunctions)) {
        qCInfo(lcSearch) << "search index module loaded from" << place;
        g_tried.storeRelease(1);
        return functions;
    }
    // Without an entry, the reason loadEntry() was given to fill in is kept.
    if (entry)
        failure = functions
            ? QStringLiteral("%1 is of another build").arg(place)
            : QStringLiteral("%1 has no %2").arg(place, QLatin1String(QUORVEL_SEARCH_INDEX_ENTRY));
    qCWarning(lcSearch).noquote() << "no search index module:" << failure
                                  << "- message search covers the loaded messages only";
    // The releasing store that follows lets a thread that sees g_tried set also see the finished
    // string.
    g_failure = failure;
    g_tried.storeRelease(1);
    return nullptr;
}

} // namespace

namespace SearchIndexModule {

const SearchIndexFunctions *functions()
{
    // Initialised once even when threads race here; a null result is kept too, so a failed load is
    // not repeated.
    static const SearchIndexFunctions *const loaded = loadFunctions();
    return loaded;
}

QString failure()
{
    return g_tried.loadAcquire() != 0 ? g_failure : QString();
}

QString fileName()
{
    return QStringLiteral("libquorvel_search_index.so");
}

} // namespace SearchIndexModule
