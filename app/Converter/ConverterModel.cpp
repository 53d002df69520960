#include "Converter/ConverterModel.h"

#include "App/System/FileDialogs.h"
#include "Async/ThreadPool.h"
#include "Foundation/MainThread.h"
#include "Foundation/Paths.h"
#include "Logging/Log.h"
#include "Rendering/ImageLoader.h"
#include "UI/Wording.h"

#include <QPointer>

#include <algorithm>
#include <unordered_map>

namespace tavrelo::app {

namespace {

ConverterModel::Services withDefaults(ConverterModel::Services services) {
    if (!services.enumerate) services.enumerate = &BatchEnumerator::enumerate;
    if (!services.runBatch) {
        services.runBatch = [service = BatchConversionService(services.engine, std::max(services.maximumConcurrency, 1))](
                                std::vector<BatchInputItem> items, BatchSettings settings) {
            return service.run(std::move(items), std::move(settings));
        };
    }
    if (!services.clock) services.clock = std::make_shared<BootClock>();
    if (!services.sleeper) services.sleeper = std::make_shared<TimerSleeper>();
    return services;
}

} // namespace

ConverterModel::ConverterModel(Services services, std::shared_ptr<DefaultsDomain> defaults, QObject* parent)
    : QObject(parent), services_(withDefaults(std::move(services))), defaults_(std::move(defaults)) {
    settings_ = ConverterSettings::load(*defaults_);
    if (!services_.engine->supportedOutputFormats().contains(settings_.format)) settings_.format = ImageFormat::png;
}

ConverterModel::~ConverterModel() {
    // Nothing may outlive the model: the batch is cancelled and its thread
    // joined (its writers remove their temporary files as they stop).
    if (jobCancel_) jobCancel_();
    if (jobWait_) jobWait_();
    stopPumpTimer();
}

// MARK: settings and computed fields

void ConverterModel::setSettings(ConverterSettings settings) {
    assertMainThread();
    if (settings == settings_) return;
    settings_ = std::move(settings);
    if (const auto failure = settings_.save(*defaults_))
        qCWarning(Log::conversion(), "Saving converter settings failed: %s", failure->message().c_str());
    Q_EMIT settingsChanged();
}

std::vector<ImageFormat> ConverterModel::availableFormats() const {
    const auto writable = services_.engine->supportedOutputFormats();
    std::vector<ImageFormat> out;
    for (const ImageFormat f : {ImageFormat::webp, ImageFormat::jpeg, ImageFormat::png})
        if (writable.contains(f)) out.push_back(f);
    return out;
}

std::optional<std::string> ConverterModel::outputFolderURL() const {
    const auto& path = settings_.outputFolderPath;
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    return path;
}

bool ConverterModel::canStart() const {
    return !rows_.empty() && !isRunning_ && !isEnumerating() && (!settings_.useOutputFolder || outputFolderURL());
}

// MARK: the list

std::set<std::string> ConverterModel::listedPaths() const {
    std::set<std::string> paths;
    for (const Row& row : rows_) paths.insert(paths::standardizedPath(row.item.url));
    return paths;
}

void ConverterModel::add(std::vector<std::string> paths) {
    assertMainThread();
    if (paths.empty() || isRunning_) return;
    const bool wasEnumerating = isEnumerating();
    ++addsInFlight_;
    if (!wasEnumerating) Q_EMIT isEnumeratingChanged();
    const int limit = std::max(0, capacity - static_cast<int>(rows_.size()));
    // The work is made here, not inside the coroutine: its parameters are
    // never captured by a lambda there.
    std::function<BatchEnumeration()> work = [enumerate = services_.enumerate, paths = std::move(paths), limit] {
        try {
            return enumerate(paths, true, limit);
        } catch (const std::exception& e) {
            // The enumerator never fails; a stand-in that does lists nothing.
            qCWarning(Log::conversion(), "Collecting files failed: %s", e.what());
            return BatchEnumeration{};
        }
    };
    collect(std::move(work), listedPaths());
}

QCoro::Task<void> ConverterModel::collect(std::function<BatchEnumeration()> work, std::set<std::string> known) {
    QPointer<ConverterModel> self(this);
    BatchEnumeration found = co_await runInThreadPool(work);
    if (!self) co_return;
    merge(std::move(found), known);
}

void ConverterModel::merge(BatchEnumeration found, const std::set<std::string>& knownAtStart) {
    // Against the rows listed when the add began (a row removed meanwhile
    // stays out) and those listed now (an overlapping add merged first).
    std::set<std::string> known = listedPaths();
    known.insert(knownAtStart.begin(), knownAtStart.end());
    const std::size_t room = rows_.size() < std::size_t(capacity) ? capacity - rows_.size() : 0;
    bool cut = false;
    rows_.reserve(rows_.size() + std::min(found.items.size(), room));
    for (BatchInputItem& item : found.items) {
        if (!known.insert(paths::standardizedPath(item.url)).second) continue;
        if (room == 0 || rows_.size() >= std::size_t(capacity)) {
            cut = true;
            break;
        }
        rows_.push_back({std::move(item), RowStatus::pending()});
    }
    Q_EMIT rowsChanged();
    skippedCount_ += found.skippedCount;
    Q_EMIT skippedCountChanged();
    if (found.truncated || cut) setTruncated(true);
    setSummary(std::nullopt);
    reindex();
    --addsInFlight_;
    if (addsInFlight_ == 0) Q_EMIT isEnumeratingChanged();
}

void ConverterModel::remove(const std::set<Uuid>& ids) {
    assertMainThread();
    if (isRunning_) return;
    std::erase_if(rows_, [&](const Row& row) { return ids.contains(row.item.id); });
    Q_EMIT rowsChanged();
    reindex();
}

void ConverterModel::clear() {
    assertMainThread();
    if (isRunning_) return;
    rows_.clear();
    Q_EMIT rowsChanged();
    setSkippedCount(0);
    setTruncated(false);
    setSummary(std::nullopt);
    reindex();
}

void ConverterModel::reindex() {
    indexByID_.clear();
    std::int64_t total = 0;
    std::unordered_map<std::string, QString> labelOf; // a label per type identifier, made once
    std::map<QString, int> counts;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const BatchInputItem& item = rows_[i].item;
        indexByID_[item.id] = static_cast<int>(i);
        total += item.byteCount;
        const std::string key = item.typeIdentifier.value_or(std::string());
        auto label = labelOf.find(key);
        if (label == labelOf.end()) label = labelOf.emplace(key, typeLabel(item.typeIdentifier)).first;
        ++counts[label->second];
    }
    std::vector<FormatCount> pairs;
    for (const auto& [label, count] : counts) pairs.push_back({label, count});
    // Most frequent first; equal counts in label order (the map's), so the
    // footer reads the same every time.
    std::stable_sort(pairs.begin(), pairs.end(), [](const FormatCount& a, const FormatCount& b) {
        return a.count > b.count;
    });
    setTotalBytes(total);
    formatCounts_ = std::move(pairs);
    Q_EMIT formatCountsChanged();
    setProcessedCount(0);
}

QCoro::Task<void> ConverterModel::chooseFiles(QWidget* parent) {
    assertMainThread();
    const std::shared_ptr<FileDialogs> dialogs = services_.fileDialogs;
    if (!dialogs) co_return;
    QPointer<ConverterModel> self(this);
    std::vector<std::string> chosen = co_await dialogs->chooseFilesAndFolders(Wording::text("Add"), parent);
    if (!self || chosen.empty()) co_return;
    add(std::move(chosen));
}

QCoro::Task<void> ConverterModel::chooseOutputFolder(QWidget* parent) {
    assertMainThread();
    const std::shared_ptr<FileDialogs> dialogs = services_.fileDialogs;
    if (!dialogs) co_return;
    QPointer<ConverterModel> self(this);
    const std::optional<std::string> chosen = co_await dialogs->chooseFolder(QString(), std::nullopt, parent);
    if (!self || !chosen) co_return;
    // Two changes, each saved on its own.
    ConverterSettings withPath = settings_;
    withPath.outputFolderPath = *chosen;
    setSettings(std::move(withPath));
    ConverterSettings turnedOn = settings_;
    turnedOn.useOutputFolder = true;
    setSettings(std::move(turnedOn));
}

// MARK: the preview

void ConverterModel::makePreview(std::optional<Uuid> id) {
    assertMainThread();
    if (rows_.empty()) return;
    const Row* row = &rows_.front();
    if (id) {
        const auto found = indexByID_.find(*id);
        if (found != indexByID_.end()) row = &rows_[std::size_t(found->second)];
    }
    if (isPreparingPreview_) return;
    setIsPreparingPreview(true);
    // Engine, item and options as they are now: later changes reach only later previews.
    std::function<PreviewOutcome()> work = [engine = services_.engine, path = row->item.url,
                                            options = settings_.options()] {
        PreviewOutcome out;
        try {
            auto encoded = engine->encode(path, options, {});
            if (!encoded) {
                out.error = encoded.error();
                return out;
            }
            out.original = ImageLoader::thumbnail(path, previewPixelSize);
            out.result = ImageLoader::thumbnailOfData(encoded->data, previewPixelSize);
            out.encoded = std::move(*encoded);
        } catch (const std::exception& e) {
            qCWarning(Log::conversion(), "Preparing a preview failed: %s", e.what());
            out = PreviewOutcome{};
            out.error = ConversionError::encodingFailed();
        }
        return out;
    };
    preparePreview(std::move(work), row->item);
}

QCoro::Task<void> ConverterModel::preparePreview(std::function<PreviewOutcome()> work, BatchInputItem item) {
    QPointer<ConverterModel> self(this);
    PreviewOutcome outcome = co_await runInThreadPool(work);
    if (!self) co_return;
    setIsPreparingPreview(false);
    if (outcome.error) {
        setErrorMessage(message(*outcome.error));
        co_return;
    }
    const EncodedImage& encoded = *outcome.encoded;
    setPreview(Preview{QString::fromStdString(paths::lastComponent(item.url)),
                       std::move(outcome.original),
                       item.byteCount,
                       std::move(outcome.result),
                       static_cast<std::int64_t>(encoded.data.size()),
                       QSizeF(encoded.pixelSize.width, encoded.pixelSize.height),
                       encoded.format,
                       encoded.warnings});
}

// MARK: setters

void ConverterModel::setPreview(std::optional<Preview> preview) {
    assertMainThread();
    preview_ = std::move(preview);
    Q_EMIT previewChanged();
}

void ConverterModel::setErrorMessage(std::optional<QString> message) {
    assertMainThread();
    if (errorMessage_ == message) return;
    errorMessage_ = std::move(message);
    Q_EMIT errorMessageChanged();
}

#define TAVRELO_CONVERTER_SETTER(Name, Type, member, signal)                                                        \
    void ConverterModel::Name(Type value) {                                                                         \
        assertMainThread();                                                                                         \
        if (member == value) return;                                                                                \
        member = std::move(value);                                                                                  \
        Q_EMIT signal();                                                                                            \
    }

TAVRELO_CONVERTER_SETTER(setTotalBytes, std::int64_t, totalBytes_, totalBytesChanged)
TAVRELO_CONVERTER_SETTER(setProcessedCount, int, processedCount_, processedCountChanged)
TAVRELO_CONVERTER_SETTER(setIsRunning, bool, isRunning_, isRunningChanged)
TAVRELO_CONVERTER_SETTER(setSummary, std::optional<BatchSummary>, summary_, summaryChanged)
TAVRELO_CONVERTER_SETTER(setSkippedCount, int, skippedCount_, skippedCountChanged)
TAVRELO_CONVERTER_SETTER(setTruncated, bool, truncated_, truncatedChanged)
TAVRELO_CONVERTER_SETTER(setIsPreparingPreview, bool, isPreparingPreview_, isPreparingPreviewChanged)

#undef TAVRELO_CONVERTER_SETTER

} // namespace tavrelo::app
