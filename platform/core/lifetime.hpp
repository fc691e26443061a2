#pragma once
// Objects and components die at the end of a frame; anything that keeps a pointer across frames
// holds a Weak<T>, which reads as null once its target is gone.
#include <memory>

namespace platform {

class Lifetime {
public:
    Lifetime() : alive_(std::make_shared<bool>(true)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    virtual ~Lifetime() { *alive_ = false; }
    const std::shared_ptr<bool>& aliveToken() const { return alive_; }

private:
    friend class Engine;
    // Gone for everyone who asks, ahead of the memory being given back.
    void expire() { *alive_ = false; }

    std::shared_ptr<bool> alive_;
};

template <class T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* target) { reset(target); }
    Weak& operator=(T* target) { reset(target); return *this; }
    void reset(T* target = nullptr) {
        ptr_ = target;
        alive_ = target ? std::shared_ptr<bool>(static_cast<const Lifetime*>(target)->aliveToken()) : nullptr;
    }
    T* get() const { return (alive_ && *alive_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* other) const { return get() == other; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<bool> alive_;
};

} // namespace platform
