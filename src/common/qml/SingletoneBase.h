/*
 * Declares the base of registry entries that tie a numeric id to a QObject. An entry takes its
 * slot when constructed, is pending until setup() and runs onInitialize() through initialize(),
 * which does nothing once `initialized` is set.
 */
#pragma once

#include <QtGlobal>

#include <set>
#include <vector>

class QObject;

// Process-wide table of registered QObject singletons by numeric id. Position 0 is
// reserved; an id never moves to another instance. GUI thread only.
class SingletoneBase
{
public:
    static constexpr unsigned long INVALID_INSTANCE_ID = 0;

    SingletoneBase(unsigned long id, bool protectedFlag, QObject *object);
    virtual ~SingletoneBase();

    SingletoneBase(const SingletoneBase &) = delete;
    SingletoneBase &operator=(const SingletoneBase &) = delete;

    void initialize();
    void setup(bool initializeNow);

    bool isInitialized() const { return initialized; }
    bool isPending() const { return m_pending; }
    bool isProtected() const { return m_protected; }
    QObject *object() const { return m_object; }
    unsigned long id() const { return m_id; }

    static SingletoneBase *Instance(unsigned long id);
    static bool Contains(unsigned long id);
    static bool Delete(unsigned long id);
    static void DeleteAll(bool force);
    static bool IsRegistered(unsigned long typeHash);

protected:
    friend class SingletoneRegistrar;

    virtual void onInitialize() { }

    bool initialized = false;

    static std::vector<SingletoneBase *> s_instances;
    static std::set<unsigned long> s_registeredTypeIds;
    // Holds ids, not entries, so an id stays here after its instance is gone.
    static std::set<unsigned long> s_initializedInstances;

private:
    bool m_protected;
    // While true, DeleteAll() passes the entry over; setup() clears it.
    bool m_pending = true;
    // Not deleted by this class: the destructor only empties the slot.
    QObject *m_object;
    unsigned long m_id;
};
