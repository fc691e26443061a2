#pragma once
// Listener lists of the UI controls (a button's click, a slider's value). Each listener gets an id
// to remove it by, and may carry an owner pointer so an object can drop all of its listeners at once.
// Listeners added or removed while the list is being invoked take effect from the next invoke,
// except that a removed listener is never called after its removal.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

using ListenerId = std::uint64_t;

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    ListenerId add(Fn fn, const void* owner = nullptr) {
        if (!fn) return 0;
        auto e = std::make_shared<Entry>();
        e->id = ++nextId_;
        e->owner = owner;
        e->fn = std::move(fn);
        entries_.push_back(std::move(e));
        return entries_.back()->id;
    }
    bool remove(ListenerId id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if ((*it)->id == id) {
                (*it)->removed = true;
                entries_.erase(it);
                return true;
            }
        return false;
    }
    // Every listener added with this owner; the number removed.
    std::size_t removeOwner(const void* owner) {
        std::size_t n = 0;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if ((*it)->owner == owner) {
                (*it)->removed = true;
                it = entries_.erase(it);
                ++n;
            } else {
                ++it;
            }
        }
        return n;
    }
    void removeAll() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool contains(ListenerId id) const {
        for (auto& e : entries_)
            if (e->id == id) return true;
        return false;
    }

    void invoke(Args... args) const {
        // A snapshot, so a listener may add or remove listeners (or destroy the control) safely.
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (!e->removed) e->fn(args...);
    }

private:
    struct Entry {
        ListenerId id = 0;
        const void* owner = nullptr;
        Fn fn;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    ListenerId nextId_ = 0;
};

} // namespace platform
