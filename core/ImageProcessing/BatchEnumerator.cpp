#include "ImageProcessing/BatchEnumerator.h"

#include "Foundation/Hash.h"
#include "Foundation/Paths.h"
#include "Foundation/Text.h"
#include "ImageProcessing/ImageFileType.h"

#include <QCollator>

#include <algorithm>
#include <filesystem>
#include <set>

#include <sys/stat.h>

namespace tavrelo {

namespace fs = std::filesystem;

std::size_t hashValue(const BatchInputItem& item) {
    return hashFields(item.id, item.url, item.relativeDirectory, item.byteCount, item.typeIdentifier);
}

namespace {

/// The identity two paths share when they reach the same file.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

class Walk {
public:
    Walk(bool recursive, int limit) : recursive_(recursive), limit_(limit) {}

    /// False once the limit stopped the walk.
    bool chosen(const std::string& path) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) return folder(path);
        return candidate(path, "");
    }

    BatchEnumeration result() && { return std::move(out_); }

private:
    bool folder(const std::string& chosen) {
        std::string asChosen = chosen;
        while (asChosen.size() > 1 && asChosen.back() == '/') asChosen.pop_back();
        const std::string name = paths::lastComponent(asChosen);
        const std::string canonical = paths::resolvingSymlinks(paths::standardizedPath(chosen));
        return listing(chosen, name, canonical);
    }

    /// One folder's entries, and with `recursive_` each sub-folder's right
    /// after its own entry, as a depth-first walk meets them. A folder that
    /// cannot be opened or read to its end leaves the result incomplete: it
    /// is marked truncated, so the list is never taken for all there is, and
    /// the walk goes on with the rest.
    bool listing(const std::string& folder, const std::string& name, const std::string& canonical) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string entry = it->path().string();
            // Hidden folders are not entered and hidden files not listed.
            if (paths::isDotName(it->path().filename().string())) continue;
            if (!element(entry, name, canonical)) return false;
            std::error_code typeError;
            // A link to a folder met inside the walk is not entered.
            if (recursive_ && it->symlink_status(typeError).type() == fs::file_type::directory &&
                !listing(entry, name, canonical))
                return false;
        }
        if (ec) out_.truncated = true;
        return true;
    }

    bool element(const std::string& path, const std::string& folderName, const std::string& folderCanonical) {
        const std::string parent =
            paths::resolvingSymlinks(paths::standardizedPath(paths::deletingLastComponent(path)));
        std::string sub;
        if (parent.compare(0, folderCanonical.size(), folderCanonical) == 0) {
            sub = parent.substr(folderCanonical.size());
            const auto first = sub.find_first_not_of('/');
            const auto last = sub.find_last_not_of('/');
            sub = first == std::string::npos ? "" : sub.substr(first, last - first + 1);
        }
        return candidate(path, sub.empty() ? folderName : folderName + "/" + sub);
    }

    bool candidate(const std::string& path, const std::string& relativeDirectory) {
        if (static_cast<int>(out_.items.size()) >= limit_) {
            out_.truncated = true;
            return false;
        }
        struct stat st {};
        // A file name that is not UTF-8 cannot travel in the program's records.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !isValidUtf8(path)) return true;
        if (paths::isDotName(paths::lastComponent(path))) return true;
        const auto type = BatchEnumerator::imageTypeIdentifier(path);
        if (!type) {
            ++out_.skippedCount;
            return true;
        }
        if (!firstSighting(path)) return true;
        out_.items.push_back({Uuid::random(), path, relativeDirectory, static_cast<std::int64_t>(st.st_size), type});
        return true;
    }

    bool firstSighting(const std::string& path) {
        const std::string real = paths::realpathOr(path);
        struct stat st {};
        if (::stat(real.c_str(), &st) == 0) return seen_.insert({st.st_dev, st.st_ino}).second;
        return seenPaths_.insert(paths::standardizedPath(path)).second;
    }

    bool recursive_;
    int limit_;
    BatchEnumeration out_;
    std::set<FileIdentity> seen_;
    std::set<std::string> seenPaths_;
};

} // namespace

std::optional<std::string> BatchEnumerator::imageTypeIdentifier(const std::string& path) {
    return ImageFileType::ofName(path);
}

std::optional<std::string> BatchEnumerator::preferredFileExtension(std::string_view typeIdentifier) {
    return ImageFileType::preferredExtension(typeIdentifier);
}

void BatchEnumerator::sortByPath(std::vector<BatchInputItem>& items) {
    // The user's language decides the order, as in a file browser; the C
    // locale has no collation of its own (Qt then compares code units and
    // ignores numeric mode), so it falls back to the root English order.
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(), [&collator](const BatchInputItem& a, const BatchInputItem& b) {
        const QString pa = QString::fromStdString(a.url), pb = QString::fromStdString(b.url);
        const int order = collator.compare(pa, pb);
        if (order != 0) return order < 0;
        return pa < pb;
    });
}

BatchEnumeration BatchEnumerator::enumerate(const std::vector<std::string>& chosen, bool recursive, int limit) {
    Walk walk(recursive, limit);
    for (const auto& path : chosen)
        if (!walk.chosen(path)) break;
    BatchEnumeration out = std::move(walk).result();
    sortByPath(out.items);
    return out;
}

} // namespace tavrelo
