/*
 * Checks that logging categories can be reached from several threads at once and that their full
 * names are built from one shared prefix. The thread test has to run first, since a category that
 * was already created would leave nothing to race for.
 */
#include "Logging/Log.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tavrelo;

namespace {

// First, so that the threads are the first to reach the category.
TEST(Log, ThreadsThatReachACategoryFirstAtOnceShareOneCategory) {
    test::LogCapture capture;
    // Each thread writes its own element, and both are read after the joins, so no lock is needed.
    const QLoggingCategory* seen[2] = {};
    std::thread a([&] {
        seen[0] = &Log::history();
        qCInfo(Log::history()) << "from a";
    });
    std::thread b([&] {
        seen[1] = &Log::history();
        qCInfo(Log::history()) << "from b";
    });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &Log::history());
    EXPECT_TRUE(capture.contains("history", "from a"));
    EXPECT_TRUE(capture.contains("history", "from b"));
}

TEST(Log, FiveCategoriesUnderTheApplicationIdentifier) {
    EXPECT_STREQ(Log::subsystem, "app.tavrelo.Tavrelo");
    const std::vector<std::pair<const QLoggingCategory*, const char*>> categories = {
        {&Log::app(), "app"},           {&Log::preferences(), "preferences"}, {&Log::capture(), "capture"},
        {&Log::history(), "history"},   {&Log::conversion(), "conversion"},
    };
    for (const auto& [category, name] : categories) {
        // The full name is the subsystem, a dot and the short name; shortCategory must undo
        // exactly that.
        EXPECT_EQ(std::string(category->categoryName()), std::string(Log::subsystem) + "." + name);
        EXPECT_EQ(Log::shortCategory(category->categoryName()), name);
    }
}

} // namespace
