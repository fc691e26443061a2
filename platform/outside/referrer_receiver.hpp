#pragma once
// The reward SDK's side of the install-referrer bridge: wraps a callback in the Java callback
// interface and asks the library's singleton, passing the current activity. Returns at once; the
// callback runs later on the main thread (the stand-in delivers there; on a phone the Java side
// would be handed to the main queue the same way), so it may write the reward data store.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/outside/install_referrer.hpp"

namespace platform {

class ReferrerReceiver {
public:
    // Implements "StringObjectCallback" for a handler of T (here always a string). A null
    // result reaches the handler as the empty text: callers treat both as "no referrer".
    template <class T>
    class AndroidCallbackHandler final : public StringObjectCallback {
    public:
        static_assert(std::is_constructible_v<T, std::string>);
        explicit AndroidCallbackHandler(std::function<void(T)> resultHandler) : _resultHandler(std::move(resultHandler)) {}
        void onResult(const std::optional<std::string>& result) override {
            if (_resultHandler) _resultHandler(T(result.value_or(std::string())));
        }

    private:
        std::function<void(T)> _resultHandler;
    };

    static std::shared_ptr<StringObjectCallback> ActionToJavaObject(std::function<void(std::string)> action) {
        return std::make_shared<AndroidCallbackHandler<std::string>>(std::move(action));
    }

    static void getInstallReferrer(std::function<void(std::string)> callback, bool isTest);
};

} // namespace platform
