#pragma once
// Permission tests are named *AsUser* and, when the build runs as root, run a
// second time under an unprivileged uid (see tests/CMakeLists.txt). Root
// ignores permission bits, so such a test must fail, never pass, as root.

#include <gtest/gtest.h>

#include <unistd.h>

#define TAVRELO_REQUIRE_UNPRIVILEGED()                                                                       \
    ASSERT_NE(::geteuid(), 0u) << "permission test running as root: it would prove nothing"
