#pragma once
// Two ways a whole, readable file stops being readable for a while, for the
// tests of stores that must not take such a file for a damaged one: no read
// permission (real; only without root, so in *AsUser* tests) and an I/O error
// handed in through the file calls the store reads with.

#include "Files/TemporaryFile.h"

#include <functional>
#include <string>

namespace tavrelo::test {

struct ReadBreaker {
    std::function<void(const std::string& path)> breakReading;
    std::function<void(const std::string& path)> mendReading;
    FileCalls calls;     ///< the calls to build the store with
    int errorNumber = 0; ///< the error reading then fails with
};

/// chmod 000, then 0600.
ReadBreaker withoutReadPermission();
/// Every read() fails with EIO between breakReading and mendReading.
ReadBreaker withIOErrors();

} // namespace tavrelo::test
