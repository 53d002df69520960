/*
 * Lets a function return a value or an error through one type that callers must test before
 * reading. unexpected() wraps an error, and the converting constructors turn either that wrapper
 * or a plain value into an Expected. Reading the side that is not held trips an assert. The void
 * specialisation needs no value, so it keeps an error and a flag instead of a variant.
 */
#pragma once
// A result that holds either a value or a typed error. std::expected needs
// C++23; this is the part of it the project uses.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrelo {

// A separate type marks failure, so Expected<int, int> can tell unexpected(5) from the value 5.
template <class E>
struct Unexpected {
    E error;
};

// decay_t drops const and references, so passing a local const int stores a copy that outlives the
// local.
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
    return Unexpected<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Expected {
public:
    using value_type = T;
    using error_type = E;

    // Excluding Expected itself keeps this forwarding constructor from taking over copies and
    // moves.
    template <class U = T>
        requires std::is_constructible_v<T, U&&> &&
                 (!std::is_same_v<std::remove_cvref_t<U>, Expected>) &&
                 (!std::is_same_v<std::remove_cvref_t<U>, Unexpected<E>>)
    // Explicit where U only converts explicitly (as std::expected): otherwise
    // Expected<bool, E> would take part in comparing anything testable as a bool.
    explicit(!std::is_convertible_v<U&&, T>) Expected(U&& value) : storage_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
        requires std::is_constructible_v<E, G>
    Expected(Unexpected<G> u) : storage_(std::in_place_index<1>, std::move(u.error)) {}

    bool hasValue() const noexcept { return storage_.index() == 0; }
    explicit operator bool() const noexcept { return hasValue(); }

    T& value() & { assert(hasValue()); return std::get<0>(storage_); }
    const T& value() const& { assert(hasValue()); return std::get<0>(storage_); }
    T&& value() && { assert(hasValue()); return std::get<0>(std::move(storage_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    // The result refers into the expiring object: auto s = *f() moves the value out, while auto&&
    // s = *f() would dangle.
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { assert(!hasValue()); return std::get<1>(storage_); }
    const E& error() const& { assert(!hasValue()); return std::get<1>(storage_); }
    E&& error() && { assert(!hasValue()); return std::get<1>(std::move(storage_)); }

    // The fallback argument is evaluated even when a value is held, and a held value is copied
    // out.
    template <class U>
    T valueOr(U&& fallback) const& {
        return hasValue() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    friend bool operator==(const Expected&, const Expected&) = default;

private:
    // Index 0 is the value and 1 the error; access goes by index because T and E may be the same
    // type.
    std::variant<T, E> storage_;
};

template <class E>
class [[nodiscard]] Expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Expected() = default;
    template <class G>
        requires std::is_constructible_v<E, G>
    Expected(Unexpected<G> u) : error_(std::move(u.error)), failed_(true) {}

    bool hasValue() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return hasValue(); }
    void value() const { assert(hasValue()); }
    const E& error() const& { assert(failed_); return error_; }
    E&& error() && { assert(failed_); return std::move(error_); }

    friend bool operator==(const Expected&, const Expected&) = default;

private:
    // Holds E{} on success, so E must be default-constructible and two fresh successes compare
    // equal if E{} equals itself.
    E error_{};
    bool failed_ = false;
};

} // namespace tavrelo
