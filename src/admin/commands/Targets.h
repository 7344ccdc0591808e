#pragma once

#include <QPointer>

#include <tuple>

namespace command::ou {

// How a request holds the objects it is about: each as a QPointer, since a
// reload of the organisation deletes every object while requests for them may
// still be pending. A deleted target reads as null, never as a dangling one.
template<class T> struct Targets;

template<class T> struct Targets<T *>
{
    using Held = QPointer<T>;

    static Held hold(T *object) { return Held(object); }
    static T *get(const Held &held) { return held.data(); }
    static int count(T *object) { return object ? 1 : 0; }
    static int alive(const Held &held) { return held ? 1 : 0; }
};

template<class... Ts> struct Targets<std::tuple<Ts...>>
{
    using Held = std::tuple<typename Targets<Ts>::Held...>;

    static Held hold(const std::tuple<Ts...> &objects)
    {
        return std::apply([](Ts... object) { return Held(Targets<Ts>::hold(object)...); }, objects);
    }
    static std::tuple<Ts...> get(const Held &held)
    {
        return std::apply(
            [](const typename Targets<Ts>::Held &...element) {
                return std::tuple<Ts...>(Targets<Ts>::get(element)...);
            },
            held);
    }
    static int count(const std::tuple<Ts...> &objects)
    {
        return std::apply([](Ts... object) { return (Targets<Ts>::count(object) + ... + 0); }, objects);
    }
    static int alive(const Held &held)
    {
        return std::apply(
            [](const typename Targets<Ts>::Held &...element) {
                return (Targets<Ts>::alive(element) + ... + 0);
            },
            held);
    }
};

} // namespace command::ou
