/*
 * Keeps no state: the activity is looked up afresh on each call and the callback moves into a
 * shared handler given to the referrer singleton.
 */
#include "platform/outside/referrer_receiver.hpp"

#include "platform/outside/android_activity.hpp"

namespace platform {

void ReferrerReceiver::getInstallReferrer(std::function<void(std::string)> callback, bool isTest) {
    AndroidActivity* activity = AndroidActivity::current();
    InstallReferrer& referrer = InstallReferrer::self();
    referrer.getInstallReferrer(activity, isTest, ActionToJavaObject(std::move(callback)));
}

} // namespace platform
