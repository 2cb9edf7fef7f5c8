#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace sortiva::testing {

// Runs check as an ordinary user: root reads and writes everything, so
// permission failures can only be seen by someone else. As root, the check
// runs in a child process that has dropped to "nobody"; otherwise here.
inline void ExpectAsOrdinaryUser(const std::function<bool()>& check)
{
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the check failed, 2: could not drop privileges";
}

} // namespace sortiva::testing
