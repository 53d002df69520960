#include "App/Startup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace tavrelo;

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Startup, CreatesTheStandardStorageFolders) {
    test::TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", dir.path() + "/data");
    const AppStorageLocations storage = app::prepareStorage();
    EXPECT_EQ(storage.root(), dir.path() + "/data/Tavrelo");
    EXPECT_TRUE(std::filesystem::is_directory(storage.draftsDirectory()));
    EXPECT_TRUE(std::filesystem::is_directory(storage.thumbnailsDirectory()));
}

TEST(Startup, FallsBackToAPrivateFolderWhenDataHomeIsUnusable) {
    test::TempDir dir;
    const std::string blocker = dir.write("data", "a file where a folder should be");
    ScopedEnv data("XDG_DATA_HOME", blocker);
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
    const AppStorageLocations storage = app::prepareStorage();
    EXPECT_EQ(storage.root(), dir.path() + "/Tavrelo");
    EXPECT_TRUE(std::filesystem::is_directory(storage.draftsDirectory()));
}

} // namespace
