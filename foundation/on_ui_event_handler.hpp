#pragma once
// A listener of the UI event bus. Its identity is (owner, operation), not the callable, so a
// view can unsubscribe with a freshly made handler of the same member function.
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "foundation/mui_event.hpp"

namespace Tarnvale::Sdk::Event {

class OnUIEventHandler {
public:
    using Callback = std::function<void(MUIEvent&)>;

    // Bound to a member operation: OnUIEventHandler(this, &MoneyView::OnUIEvent).
    // The owner is compared as the pointer given, so subscribe and unsubscribe through the same
    // static type of `this`.
    template <class Owner, class Method>
        requires std::is_member_function_pointer_v<Method> &&
                 std::is_invocable_v<Method, Owner*, MUIEvent&>
    OnUIEventHandler(Owner* owner, Method method)
        : m_owner(static_cast<const void*>(owner)),
          m_methodType(&typeid(Method)),
          m_key(MethodBytes(method)),
          m_call([owner, method](MUIEvent& event) { std::invoke(method, owner, event); }) {}

    // Any other callable, identified by an owner and a name of the caller's choosing.
    OnUIEventHandler(const void* owner, std::string key, Callback call)
        : m_owner(owner), m_key(std::move(key)), m_call(std::move(call)) {}

    void operator()(MUIEvent& event) const {
        if (m_call) m_call(event);
    }

    const void* Owner() const { return m_owner; }

    friend bool operator==(const OnUIEventHandler& a, const OnUIEventHandler& b) {
        if (a.m_owner != b.m_owner || a.m_key != b.m_key) return false;
        if (a.m_methodType == nullptr || b.m_methodType == nullptr) {
            return a.m_methodType == b.m_methodType;
        }
        return *a.m_methodType == *b.m_methodType;
    }

private:
    // Member function pointers of different classes cannot be compared directly; their bytes,
    // together with their type, name the operation just as well.
    template <class Method>
    static std::string MethodBytes(Method method) {
        std::string bytes(sizeof(Method), '\0');
        std::memcpy(bytes.data(), &method, sizeof(Method));
        return bytes;
    }

    const void* m_owner = nullptr;
    const std::type_info* m_methodType = nullptr; // null for a named key
    std::string m_key;
    Callback m_call;
};

} // namespace Tarnvale::Sdk::Event
