/*
 * Builds the login question in its constructor as a tree of UI objects under its own canvas, and
 * takes the tree down in its destructor. The two buttons receive the caller's handlers, and
 * nothing here closes the window on a press, so that is left to whoever holds it. The window keeps
 * only weak references to its objects, since a teardown elsewhere may free them first.
 */
#include "platform/outside/login_window.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/outside/overlay_widgets.hpp"

namespace platform {

LoginWindow::LoginWindow(Engine& engine, const std::string& appName, const std::string& userName,
                         std::function<void()> onContinue, std::function<void()> onCancel)
    : engine_(engine) {
    using namespace widgets;
    // Under an ad's overlay should both ever be up: the ad covers everything.
    Object* root = canvas(engine, "LoginWindow", kOverlaySortingOrder - 10);
    root_ = root;
    image(box(root, "Dim"), Color{0.f, 0.f, 0.f, 0.55f});

    Object* panel = box(root, "Panel", {0.5f, 0.5f}, {0.f, 0.f}, {880.f, 700.f});
    image(panel, Color{0.97f, 0.97f, 0.99f, 1.f});
    Object* header = box(panel, "Header", {0.5f, 1.f}, {0.f, -60.f}, {880.f, 120.f});
    image(header, Color{0.23f, 0.35f, 0.6f, 1.f});
    text(box(header, "Text"), "facebook", 60, Color::white(), TextAnchor::MiddleCenter, true);
    text(box(panel, "Prompt", {0.5f, 1.f}, {0.f, -200.f}, {800.f, 100.f}), "Log in to " + appName + "?", 46,
         Color{0.15f, 0.15f, 0.2f, 1.f}, TextAnchor::MiddleCenter, true);
    text(box(panel, "Detail", {0.5f, 1.f}, {0.f, -290.f}, {800.f, 80.f}),
         appName + " will receive your public profile and email address.", 30, Color{0.35f, 0.35f, 0.4f, 1.f});

    continue_ = button(panel, "Continue", {0.5f, 0.f}, {0.f, 230.f}, {760.f, 130.f}, "Continue as " + userName,
                       Color{0.26f, 0.4f, 0.7f, 1.f}, std::move(onContinue), "", 40);
    cancel_ = button(panel, "Cancel", {0.5f, 0.f}, {0.f, 85.f}, {760.f, 110.f}, "Cancel", Color{0.6f, 0.62f, 0.66f, 1.f},
                     std::move(onCancel), "", 40);
}

LoginWindow::~LoginWindow() {
    // The root is empty here if it was freed earlier or forget() cleared it, and then there is
    // nothing left to destroy.
    if (Object* root = root_.get()) engine_.destroy(root);
}

void LoginWindow::forget(const std::vector<Object*>& removed) {
    // Only the root is compared and cleared, as it is the one reference the destructor acts on.
    // Without this, a root already being removed could be destroyed a second time.
    if (std::find(removed.begin(), removed.end(), root_.get()) != removed.end()) root_.reset();
}

} // namespace platform
