/*
 * Answers install-referrer requests from one process-wide object whose settings choose the text
 * and whether an answer comes at all. The result is picked during the request and posted to the
 * activity's queue, so a later change of text or mode does not alter an answer already waiting.
 * The queued task shares ownership of the callback, which keeps it alive until delivery.
 */
#include "platform/outside/install_referrer.hpp"

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"
#include "platform/outside/android_activity.hpp"

namespace platform {

InstallReferrer& InstallReferrer::self() {
    static InstallReferrer instance;
    return instance;
}

void InstallReferrer::getInstallReferrer(AndroidActivity* activity, bool isTest,
                                         std::shared_ptr<StringObjectCallback> callback) {
    // Counted before the checks, so requests that will get no answer are included.
    ++requests_;
    if (!activity) {
        Log::error("InstallReferrer.getInstallReferrer: no activity; the referrer will not answer");
        return;
    }
    if (!callback || mode_ == Mode::NeverAnswer) return;
    // Stays nullopt in AnswerNull mode, which the callback can tell apart from an empty referrer
    // text.
    std::optional<std::string> result;
    if (mode_ == Mode::Answer) result = isTest ? testReferrer_ : referrer_;
    activity->mainQueue().post([callback = std::move(callback), result = std::move(result)] { callback->onResult(result); });
}

void InstallReferrer::configure(const Settings& settings) {
    referrer_ = settings.text(ReferrerSetting, "");
    testReferrer_ = settings.text(TestReferrerSetting, DefaultTestReferrer);
    const std::string mode = settings.text(ModeSetting, "answer");
    if (mode == "answer") {
        mode_ = Mode::Answer;
    } else if (mode == "null") {
        mode_ = Mode::AnswerNull;
    } else if (mode == "silent") {
        mode_ = Mode::NeverAnswer;
    } else {
        Log::warning(cat("setting ", ModeSetting, " = \"", mode, "\" is not answer, null or silent; answering"));
        mode_ = Mode::Answer;
    }
}

void InstallReferrer::reset() {
    referrer_.clear();
    testReferrer_ = DefaultTestReferrer;
    mode_ = Mode::Answer;
    requests_ = 0;
}

} // namespace platform
