#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace sys {

// A two-way connection to a value that lives elsewhere (a view's state, an object's
// property): reading reads the source, writing writes it, and a write is a change of that
// source. A value; copies reach the same source.
template <class T>
class Binding {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(T)>;

    Binding(Getter get, Setter set) : get_(std::move(get)), set_(std::move(set)) {}

    // A binding to a value that never changes; writes are dropped.
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }

    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }
    operator T() const { return get_(); }
    const Binding& operator=(T value) const {
        set_(std::move(value));
        return *this;
    }

    // A binding to one member of the value: writing it writes the whole value back.
    template <class M, class C = T>
    Binding<M> member(M C::*field) const {
        auto get = get_;
        auto set = set_;
        return Binding<M>([get, field] { return get().*field; },
                          [get, set, field](M value) {
                              T whole = get();
                              whole.*field = std::move(value);
                              set(std::move(whole));
                          });
    }

private:
    Getter get_;
    Setter set_;
};

}  // namespace sys
