#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wtarvel {

template <class T> class Pool;
template <class T> class PoolRef;

// Mixes one more hash value into a running seed.
inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

namespace detail {

// One pooled value with its reference count. Interned nodes sit in their
// pool's lookup table; detached nodes (a pool's replaceable default object)
// do not.
template <class T> struct PoolNode {
    explicit PoolNode(T content) : value(std::move(content)) {}
    T value;
    int references = 0;
    std::size_t hash = 0;
    bool interned = false;
    Pool<T>* pool = nullptr;
};

} // namespace detail

// A counted reference to a pool entry. Copies share the entry; when the last
// reference goes, the entry leaves its pool and is freed. Identity matters:
// interned entries are equal exactly when they are the same object, so get()
// is the key that writers use to number entries.
template <class T> class PoolRef {
  public:
    PoolRef() = default;
    PoolRef(const PoolRef& other) : node_(other.node_) { acquire(); }
    PoolRef(PoolRef&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    PoolRef& operator=(const PoolRef& other) {
        PoolRef copy(other);
        swap(copy);
        return *this;
    }
    PoolRef& operator=(PoolRef&& other) noexcept {
        PoolRef moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~PoolRef() { release(); }

    void swap(PoolRef& other) noexcept { std::swap(node_, other.node_); }
    void reset() { PoolRef().swap(*this); }

    const T* get() const { return node_ ? &node_->value : nullptr; }
    const T& operator*() const { return node_->value; }
    const T* operator->() const { return &node_->value; }
    explicit operator bool() const { return node_ != nullptr; }

    // How many references (cells, styles, pool defaults, records) hold the
    // entry; 0 for an empty reference.
    int referenceCount() const { return node_ ? node_->references : 0; }

    friend bool operator==(const PoolRef& a, const PoolRef& b) { return a.node_ == b.node_; }

  private:
    friend class Pool<T>;
    explicit PoolRef(detail::PoolNode<T>* node) : node_(node) { acquire(); }

    void acquire() {
        if (node_)
            ++node_->references;
    }
    void release() {
        detail::PoolNode<T>* node = std::exchange(node_, nullptr);
        if (!node || --node->references > 0)
            return;
        if (node->pool)
            node->pool->dispose(node);
        else
            delete node;
    }

    detail::PoolNode<T>* node_ = nullptr;
};

// Interns values of T: adding a value equal in every field to an entry
// already present yields that entry. T needs operator== and hash().
// References must not outlive their pool; entries still referenced when the
// pool goes are left to their last reference.
template <class T> class Pool {
  public:
    Pool() = default;
    // A pool whose default entry is interned at once and held by the pool.
    explicit Pool(T defaultContent) : default_(intern(std::move(defaultContent))) {}
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
        default_.reset();
        for (auto& [hash, node] : table_)
            node->pool = nullptr;
        for (detail::PoolNode<T>* node : detached_)
            node->pool = nullptr;
    }

    // The entry equal to the candidate, or the candidate as a new entry.
    PoolRef<T> intern(T candidate) {
        const std::size_t hash = candidate.hash();
        auto [it, end] = table_.equal_range(hash);
        for (; it != end; ++it) {
            if (it->second->value == candidate)
                return PoolRef<T>(it->second);
        }
        auto* node = new detail::PoolNode<T>(std::move(candidate));
        node->hash = hash;
        node->interned = true;
        node->pool = this;
        table_.emplace(hash, node);
        return PoolRef<T>(node);
    }

    // The entry equal to the candidate, or an empty reference.
    PoolRef<T> find(const T& candidate) const {
        auto [it, end] = table_.equal_range(candidate.hash());
        for (; it != end; ++it) {
            if (it->second->value == candidate)
                return PoolRef<T>(it->second);
        }
        return {};
    }

    // An entry outside the lookup table; interning never answers with it and
    // its content may be replaced in place.
    PoolRef<T> createDetached(T content) {
        auto* node = new detail::PoolNode<T>(std::move(content));
        node->pool = this;
        detached_.push_back(node);
        return PoolRef<T>(node);
    }
    // Replaces the content of an entry made by createDetached(). Returns
    // false (and changes nothing) for an interned entry.
    static bool replaceDetached(const PoolRef<T>& entry, T content) {
        if (!entry.node_ || entry.node_->interned)
            return false;
        entry.node_->value = std::move(content);
        return true;
    }

    // The default entry given at construction (empty when none was).
    const PoolRef<T>& defaultEntry() const { return default_; }

    // Number of interned entries (detached ones are not counted).
    std::size_t size() const { return table_.size(); }

  private:
    friend class PoolRef<T>;

    void dispose(detail::PoolNode<T>* node) {
        if (node->interned) {
            auto [it, end] = table_.equal_range(node->hash);
            for (; it != end; ++it) {
                if (it->second == node) {
                    table_.erase(it);
                    break;
                }
            }
        } else {
            std::erase(detached_, node);
        }
        delete node;
    }

    std::unordered_multimap<std::size_t, detail::PoolNode<T>*> table_;
    std::vector<detail::PoolNode<T>*> detached_;
    PoolRef<T> default_;
};

} // namespace wtarvel
