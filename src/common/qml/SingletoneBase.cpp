/*
 * Keeps the table in which an entry's id is its index. The constructor fills a slot and the
 * destructor, Delete() and DeleteAll() only empty it; the vector never shrinks, so the ids of
 * other entries stay valid.
 */
#include "SingletoneBase.h"

#include <QQmlEngine>

std::vector<SingletoneBase *> SingletoneBase::s_instances;
std::set<unsigned long> SingletoneBase::s_registeredTypeIds;
std::set<unsigned long> SingletoneBase::s_initializedInstances;

namespace {

constexpr const char *kWhere = "src/common/Singletone";

} // namespace

SingletoneBase::SingletoneBase(unsigned long id, bool protectedFlag, QObject *object)
    : m_protected(protectedFlag)
    , m_object(object)
    , m_id(id)
{
    // Fills slot 0 with null, so the first real id is 1.
    if (s_instances.empty())
        s_instances.push_back(nullptr);

    if (id != INVALID_INSTANCE_ID && id < s_instances.size()) {
        Q_ASSERT_X(s_instances[id] == nullptr, kWhere, "Singletone is already created. Use Get() instead");
        s_instances[id] = this;
        if (s_initializedInstances.count(id) != 0)
            initialize();
    } else {
        m_id = s_instances.size();
        s_instances.push_back(this);
    }

    if (m_object)
        QQmlEngine::setObjectOwnership(m_object, QQmlEngine::CppOwnership);
}

SingletoneBase::~SingletoneBase()
{
    // Delete() and DeleteAll() have emptied the slot by now; this covers an entry destroyed
    // directly.
    if (m_id < s_instances.size() && s_instances[m_id] == this)
        s_instances[m_id] = nullptr;
}

void SingletoneBase::initialize()
{
    if (initialized)
        return;
    onInitialize();
    s_initializedInstances.insert(m_id);
    initialized = true;
}

void SingletoneBase::setup(bool initializeNow)
{
    m_pending = false;
    if (initializeNow)
        initialize();
}

SingletoneBase *SingletoneBase::Instance(unsigned long id)
{
    // In an empty table id 0 equals the size and gives null here.
    if (id == s_instances.size())
        return nullptr;
    return s_instances.at(id);
}

bool SingletoneBase::Contains(unsigned long id)
{
    if (id == INVALID_INSTANCE_ID || id == s_instances.size())
        return false;
    return s_instances.at(id) != nullptr;
}

bool SingletoneBase::Delete(unsigned long id)
{
    if (id == INVALID_INSTANCE_ID || id == s_instances.size())
        return false;
    SingletoneBase *instance = s_instances.at(id);
    if (!instance || instance->m_protected)
        return false;
    s_instances[id] = nullptr;
    delete instance;
    return true;
}

void SingletoneBase::DeleteAll(bool force)
{
    // Goes from the highest id down to 1: with a size of 3 it visits 2, then 1. Pending entries
    // stay even when forced.
    for (unsigned long id = s_instances.size(); id-- > 1;) {
        SingletoneBase *instance = s_instances[id];
        if (!instance || instance->m_pending || (instance->m_protected && !force))
            continue;
        // Emptied before the delete, so a lookup from a destructor finds null, not a
        // half-destroyed entry.
        s_instances[id] = nullptr;
        delete instance;
    }
}

bool SingletoneBase::IsRegistered(unsigned long typeHash)
{
    return s_registeredTypeIds.count(typeHash) != 0;
}
