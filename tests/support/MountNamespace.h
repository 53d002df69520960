#pragma once
// Conditions a test cannot make in the shared file system (a volume going
// away, a file system without birth times) it makes in a mount namespace of
// its own: a child process unshares one (root, as on CI), mounts what it
// needs there, runs the check and reports through its exit code; nothing it
// mounts is seen by anyone else.

#include <functional>

namespace tavrelo::test {

/// Exit code of a child that could not get a private mount namespace, or whose
/// body could not set up its mounts: the condition cannot be had on this machine.
inline constexpr int kNoPrivateMounts = 100;

/// Runs `body` in a forked child with its own mount namespace and returns the
/// child's exit code (the body's result, 0 meaning success), or -1 when a
/// private namespace cannot be had here (not root, no namespaces). The body
/// must not use GoogleTest assertions: they would not reach the parent.
int inPrivateMountNamespace(const std::function<int()>& body);

} // namespace tavrelo::test
