/*
 * Cleans, resolves and splits paths. Most helpers work on the text alone; realpathOr() and
 * resolvingSymlinks() also ask the file system and fall back to the lexical clean-up, so they give
 * a path even for files that do not exist.
 */
#include "Foundation/Paths.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace tavrelo::paths {

// Keeps a stack of components, which ".." pops: "/a//b/../c/" pushes a and b, drops b, pushes c
// and gives "/a/c".
std::string standardizedPath(std::string_view path) {
    if (path.empty()) return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        if (part.empty() || part == ".") {
            // skip
        } else if (part == "..") {
            // With nothing to pop, ".." is dropped at the root but kept in a relative path:
            // "/../a" gives "/a", while "../../a" stays as it is.
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);
        } else {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += '/';
        out += parts[k];
    }
    // A relative path that cancels out, such as "a/..", becomes "." because an empty result is
    // kept for empty input.
    if (out.empty()) out = ".";
    return out;
}

static std::string realpathString(const std::string& p, bool* ok) {
    char buf[PATH_MAX];
    if (::realpath(p.c_str(), buf)) {
        *ok = true;
        return buf;
    }
    *ok = false;
    return {};
}

std::string realpathOr(std::string_view path) {
    bool ok = false;
    std::string r = realpathString(std::string(path), &ok);
    return ok ? r : standardizedPath(path);
}

// Moves components from the end of `p` to the front of `rest` until realpath() succeeds. If /link
// points to /data and has no "new", "/link/new/x" gives "/data" plus "new/x". The clean-up comes
// first, so ".." is resolved by name before links are followed.
std::string resolvingSymlinks(std::string_view path) {
    std::string p = standardizedPath(path);
    std::string rest;
    while (true) {
        bool ok = false;
        std::string r = realpathString(p, &ok);
        if (ok) return rest.empty() ? r : appendComponent(r, rest);
        // Nothing is left to shorten, so the loop must end here.
        if (p == "/" || p.empty() || p == ".") return standardizedPath(path);
        const std::string last = lastComponent(p);
        rest = rest.empty() ? last : last + "/" + rest;
        p = deletingLastComponent(p);
    }
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return {};
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// Slashes leading the component are dropped, so "/b" joined to "/a" gives "/a/b". An empty path
// adds no slash, which keeps the result relative.
std::string appendComponent(std::string_view path, std::string_view component) {
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    std::string out(path);
    if (out.empty()) return std::string(component);
    if (out.back() != '/') out += '/';
    out += component;
    return out;
}

std::pair<std::string, std::string> splitExtension(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size())
        return {std::string(fileName), {}};
    return {std::string(fileName.substr(0, dot)), std::string(fileName.substr(dot + 1))};
}

bool isDotName(std::string_view fileName) { return !fileName.empty() && fileName.front() == '.'; }

} // namespace tavrelo::paths
