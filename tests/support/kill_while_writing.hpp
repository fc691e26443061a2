#pragma once
// For tests of what a kill in the middle of writing leaves behind: a forked child writes until it
// is killed with SIGKILL at a random moment. The child says when its writing has begun, so the
// kill lands among the writes however slowly a loaded or sanitized run starts it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

namespace test_support {

// `write(started)` runs in the child: it calls `started()` once after its first write and goes on
// writing (bounded, in case the parent is gone). The parent kills it 0 to `maxDelayMicros` after
// that and reaps it.
inline ::testing::AssertionResult killWhileWriting(const std::function<void(const std::function<void()>&)>& write,
                                                   int maxDelayMicros, std::mt19937& random) {
    int writing[2];
    if (::pipe(writing) != 0) return ::testing::AssertionFailure() << "no pipe";
    const pid_t child = ::fork();
    if (child == -1) return ::testing::AssertionFailure() << "no child";
    if (child == 0) {
        ::close(writing[0]);
        bool said = false;
        write([&] {
            if (!said && ::write(writing[1], "w", 1) != 1) ::_exit(1);
            said = true;
        });
        ::_exit(0);
    }
    ::close(writing[1]);
    char said = 0;
    const bool began = ::read(writing[0], &said, 1) == 1;
    ::close(writing[0]);
    if (began) ::usleep(useconds_t(std::uniform_int_distribution<int>(0, maxDelayMicros)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!began) return ::testing::AssertionFailure() << "the child did not start writing";
    return ::testing::AssertionSuccess();
}

} // namespace test_support
