// A link to an object that may go first: the board to its stage scene, an animation layer to its
// board, the board to the tutorial record. It reads null once its target is gone, so no teardown
// has to clear it in the right order, and each use through -> holds the target until the call
// returns. Plain C++ (no engine header): the board model uses it too.
#pragma once

#include <memory>
#include <stdexcept>

template <class T>
class WeakLink {
public:
    WeakLink() = default;
    WeakLink(std::nullptr_t) {}
    template <class U>
    WeakLink(const std::shared_ptr<U>& target) : m_target(target) {}
    template <class U>
    WeakLink(const std::weak_ptr<U>& target) : m_target(target) {}
    template <class U>
    WeakLink(const WeakLink<U>& other) : m_target(other.weak()) {}
    /// A link to `target`, an object that no shared_ptr holds, which reads null once `anchor` (a
    /// token the target owns and drops when it goes) is gone.
    template <class A>
    WeakLink(T& target, const std::shared_ptr<A>& anchor) : m_target(std::shared_ptr<T>(anchor, &target)) {}

    /// True while the target lives.
    explicit operator bool() const { return !m_target.expired(); }
    /// The target for as long as the caller holds the answer; null when it is gone.
    std::shared_ptr<T> lock() const { return m_target.lock(); }
    /// The target for one call. Test the link first: a link whose target is gone throws
    /// std::logic_error here rather than reach freed memory.
    std::shared_ptr<T> operator->() const {
        std::shared_ptr<T> target = m_target.lock();
        if (!target) throw std::logic_error("WeakLink: the linked object is gone");
        return target;
    }
    /// The link as a weak_ptr.
    const std::weak_ptr<T>& weak() const { return m_target; }

private:
    std::weak_ptr<T> m_target;
};
