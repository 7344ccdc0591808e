#pragma once

namespace logic {

// A reference by id that points to its target once resolved. The effective
// id is the target's id when there is one, else the stored id.
template<class T> class LinkObject
{
public:
    LinkObject() = default;
    explicit LinkObject(int id)
        : m_id(id)
    {
    }
    explicit LinkObject(T *object)
        : m_id(object ? object->id() : -1)
        , m_object(object)
    {
    }

    T *object() const { return m_object; }
    int storedId() const { return m_id; }
    int id() const { return m_object ? m_object->id() : m_id; }

    void setTarget(T *object)
    {
        m_object = object;
        m_id = object ? object->id() : -1;
    }
    // Keeps the id: a link whose target is not known.
    void dropTarget() { m_object = nullptr; }
    void setStoredId(int id) { m_id = id; }

protected:
    int m_id = -1;
    T *m_object = nullptr;
};

} // namespace logic
