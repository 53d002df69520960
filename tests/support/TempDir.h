#pragma once
// A fresh folder under /tmp for one test, removed with everything in it.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace tavrelo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    /// Writes bytes to a file in the folder (creating parent folders) and returns its path.
    std::string write(std::string_view name, std::string_view bytes) const;
    /// The names in the folder itself (dot names included).
    std::set<std::string> names() const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);

} // namespace tavrelo::test
