#pragma once
// The social network's login question as a person sees it in the desktop game: a small window
// over every screen, "Log in to <the app>?", the made-up user, and two buttons:
// "Continue as <name>" and "Cancel". The SDK stand-in answers the login with what is pressed.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/lifetime.hpp"
#include "platform/core/object.hpp"

namespace platform {

class Button;
class Engine;

class LoginWindow {
public:
    LoginWindow(Engine& engine, const std::string& appName, const std::string& userName,
                std::function<void()> onContinue, std::function<void()> onCancel);
    ~LoginWindow();
    LoginWindow(const LoginWindow&) = delete;
    LoginWindow& operator=(const LoginWindow&) = delete;

    void forget(const std::vector<Object*>& removed);
    Object* root() const { return root_.get(); }
    Button* continueButton() const { return continue_.get(); }
    Button* cancelButton() const { return cancel_.get(); }

private:
    Engine& engine_;
    Weak<Object> root_;
    Weak<Button> continue_;
    Weak<Button> cancel_;
};

} // namespace platform
