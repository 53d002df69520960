#pragma once
// A value held behind shared storage that is copied only when one holder
// changes it. Copies of a record are then cheap however large the value is:
// the undo history keeps hundreds of documents that differ in one annotation,
// and the editor copies whole sessions on every change.
//
// Equality is the value's own, with one shortcut: two holders of the same
// storage are equal without looking inside, so an unchanged copy compares in
// constant time.

#include <memory>
#include <utility>

namespace tavrelo {

template <class T> class CopyOnWrite {
public:
    /// No storage until the first write; reads see an empty value.
    CopyOnWrite() = default;
    CopyOnWrite(T value) : storage_(std::make_shared<T>(std::move(value))) {}

    const T& get() const { return storage_ ? *storage_ : empty(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    /// Write access: detaches from every other holder first. A holder that is
    /// the only owner can only be reached through this object, so the count
    /// cannot grow behind our back while we write.
    T& mutate() {
        if (!storage_)
            storage_ = std::make_shared<T>();
        else if (storage_.use_count() != 1)
            storage_ = std::make_shared<T>(std::as_const(*storage_));
        return *storage_;
    }

    /// Whether both hold the very same storage.
    bool sharesStorageWith(const CopyOnWrite& other) const { return storage_ == other.storage_; }

    friend bool operator==(const CopyOnWrite& a, const CopyOnWrite& b) {
        return (a.storage_ && a.storage_ == b.storage_) || a.get() == b.get();
    }

private:
    static const T& empty() {
        static const T value{};
        return value;
    }

    // Never handed out as non-const while shared; see mutate().
    std::shared_ptr<T> storage_;
};

} // namespace tavrelo
