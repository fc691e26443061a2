#pragma once
// Desktop stand-ins for the reward SDK's Java install-referrer classes: the callback interface
// "StringObjectCallback" and the singleton "InstallReferrer" (its static field "self").
//
// Like the real one, the answer never comes inside the call: it is handed to the activity's
// main-thread queue and delivered when the frame loop drains it. A desktop has no store that
// installed it, so the referrer is empty (an organic install) unless a test or the settings say
// otherwise; the modes reproduce the ways the real service fails.
#include <memory>
#include <optional>
#include <string>

namespace platform {

class AndroidActivity;
class Settings;

class StringObjectCallback {
public:
    virtual ~StringObjectCallback() = default;
    // nullopt stands for Java's null.
    virtual void onResult(const std::optional<std::string>& result) = 0;
};

class InstallReferrer {
public:
    enum class Mode {
        Answer,      // the referrer text (empty by default)
        AnswerNull,  // the service failed and said so: a null result
        NeverAnswer, // the service never connected: no call back at all
    };

    // Setting names: the referrer text, the mode ("answer", "null", "silent") and the text given
    // to test requests.
    static constexpr const char* ReferrerSetting = "install_referrer";
    static constexpr const char* ModeSetting = "install_referrer_mode";
    static constexpr const char* TestReferrerSetting = "install_referrer_test";
    static constexpr const char* DefaultTestReferrer = "utm_source=test&utm_medium=test";

    static InstallReferrer& self();

    // Answers once, on the activity's main thread. Without an activity there is nobody to
    // answer to: logged, and no call back.
    void getInstallReferrer(AndroidActivity* activity, bool isTest, std::shared_ptr<StringObjectCallback> callback);

    // --- stand-in controls ----------------------------------------------------------------------
    void configure(const Settings& settings);
    void reset(); // back to an empty referrer that answers
    void referrer(std::string text) { referrer_ = std::move(text); }
    const std::string& referrer() const { return referrer_; }
    void testReferrer(std::string text) { testReferrer_ = std::move(text); }
    void mode(Mode m) { mode_ = m; }
    Mode mode() const { return mode_; }
    int requests() const { return requests_; }

private:
    std::string referrer_;
    std::string testReferrer_ = DefaultTestReferrer;
    Mode mode_ = Mode::Answer;
    int requests_ = 0;
};

} // namespace platform
