// tavctl history: drives the capture history repository over a given file.
#include "Command.h"

#include "Composition/CoreServices.h"

#include <QCoroTask>

#include <cstdio>
#include <filesystem>
#include <random>

namespace {
namespace history_command {

using namespace tavrelo;

template <class T> QCoro::Task<std::optional<T>> optionalOf(QCoro::Task<T> task) {
    co_return co_await task;
}

/// Runs a task to its end on this thread (which runs no actor). The result
/// travels as an optional because QCoro's waitFor needs a default value.
template <class T> T finish(QCoro::Task<T> task) {
    return *QCoro::waitFor(optionalOf(std::move(task)));
}

CaptureRecord randomRecord(std::mt19937_64& rng, int index) {
    const Date now = Date::now();
    // Spread over the last days, a little apart, like a day of screenshots.
    const Date capturedAt = now.addingSeconds(-static_cast<double>(rng() % 864000) - index * 0.001);
    const FileFingerprint fingerprint{static_cast<std::int64_t>(10000 + rng() % 5000000), capturedAt, rng()};
    return CaptureRecord(Uuid::random(), capturedAt,
                         StoredFileReference("/home/user/Desktop/Screenshot " + std::to_string(index) + ".png"),
                         std::nullopt, fingerprint, std::nullopt, std::nullopt, CaptureSource::nativeWatcher,
                         std::nullopt);
}

int addRandom(JSONHistoryRepository& repo, const std::string& countText) {
    int count = 0;
    try {
        count = std::stoi(countText);
    } catch (...) {
        return tavctl::usageError("add-random needs a number");
    }
    std::mt19937_64 rng(std::random_device{}());
    for (int i = 0; i < count; ++i) {
        auto added = finish(repo.upsert(randomRecord(rng, i)));
        if (!added) {
            std::fprintf(stderr, "tavctl: %s\n", added.error().message().c_str());
            return 1;
        }
    }
    return 0;
}

int run(const tavctl::Args& args) {
    if (args.size() < 3 || args[0] != "-f") return tavctl::usageError("usage: history -f FILE add-random N|count|list");
    const std::string file = std::filesystem::absolute(args[1]).string();
    auto repo = CoreServices().makeHistory(file);
    const std::string& verb = args[2];
    if (verb == "add-random" && args.size() == 4) return addRandom(*repo, args[3]);
    if (args.size() != 3) return tavctl::usageError("usage: history -f FILE add-random N|count|list");
    auto records = finish(repo->allRecords());
    if (!records) return 1; // reading never fails; kept for the interface's sake
    if (verb == "count") {
        std::printf("%zu\n", records->size());
        return 0;
    }
    if (verb == "list") {
        for (const auto& r : *records)
            std::printf("%s %.6f %s %s\n", r.id().toString().c_str(), r.capturedAt().secondsSinceReferenceDate,
                        std::string(rawValue(r.source())).c_str(), r.original().path().c_str());
        return 0;
    }
    return tavctl::usageError("unknown history command: " + verb);
}

const tavctl::Register registration("history",
                                    "  history -f FILE add-random N|count|list   the capture history in FILE", run);

} // namespace history_command
} // namespace
