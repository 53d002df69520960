/*
 * Keeps the list of images to convert, the converter settings and the figures shown about them,
 * and prepares previews. Collecting files and encoding a preview run on pool threads; coroutines
 * bring the results back to the main thread and drop them if the model has gone. An add works
 * against a snapshot of the list, and listGeneration_ tells merge() whether that snapshot still
 * holds. Rows, known paths, positions, format counts and the byte total must describe the same
 * list, while runItems_ is a spare copy of the items that may lag behind and is refilled in
 * slices. The list cannot be edited while a batch runs.
 */
#include "Converter/ConverterModel.h"

#include "Platform/FileDialogs.h"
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

// Fills in the enumerator and the batch runner when the caller gave none. The clock and the
// sleeper have no default and must be supplied.
ConverterModel::Services withDefaults(ConverterModel::Services services) {
    if (!services.enumerate) services.enumerate = &BatchEnumerator::enumerate;
    if (!services.runBatch) {
        // The service is built once and kept inside the callable. A maximumConcurrency of 0 or
        // less becomes 1.
        services.runBatch = [service = BatchConversionService(services.engine, std::max(services.maximumConcurrency, 1))](
                                std::vector<BatchInputItem> items, BatchSettings settings) {
            return service.run(std::move(items), std::move(settings));
        };
    }
    Q_ASSERT(services.clock && services.sleeper);
    return services;
}

} // namespace

ConverterModel::ConverterModel(Services services, std::shared_ptr<DefaultsDomain> defaults, QObject* parent)
    : QObject(parent), services_(withDefaults(std::move(services))), defaults_(std::move(defaults)) {
    settings_ = ConverterSettings::load(*defaults_);
    // A stored format that the engine cannot write gives way to PNG in memory only; the stored
    // settings change with the next save.
    if (!services_.engine->supportedOutputFormats().contains(settings_.format)) settings_.format = ImageFormat::png;
}

ConverterModel::~ConverterModel() {
    // Nothing may outlive the model: the batch is cancelled and its thread
    // joined (its writers remove their temporary files as they stop).
    if (jobCancel_) jobCancel_();
    // Waiting comes after cancelling, otherwise quitting would last as long as the rest of the
    // batch.
    if (jobWait_) jobWait_();
    stopPumpTimer();
}

void ConverterModel::setSettings(ConverterSettings settings) {
    assertMainThread();
    if (settings == settings_) return;
    settings_ = std::move(settings);
    // A failed save is only logged: the new settings still apply and are still announced.
    if (const auto failure = settings_.save(*defaults_))
        qCWarning(Log::conversion(), "Saving converter settings failed: %s", failure->message().c_str());
    Q_EMIT settingsChanged();
}

std::vector<ImageFormat> ConverterModel::availableFormats() const {
    const auto writable = services_.engine->supportedOutputFormats();
    std::vector<ImageFormat> out;
    // This list sets the order of the choices, whatever order the engine reports, and leaves out
    // other formats it can write.
    for (const ImageFormat f : {ImageFormat::webp, ImageFormat::jpeg, ImageFormat::png})
        if (writable.contains(f)) out.push_back(f);
    return out;
}

std::optional<std::string> ConverterModel::outputFolderURL() const {
    const auto& path = settings_.outputFolderPath;
    // Only an absolute path counts. With "Pictures/out" the result is empty, and canStart() then
    // refuses while the output folder is switched on.
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    return path;
}

bool ConverterModel::canStart() const {
    return !rows_.empty() && !isRunning_ && !isEnumerating() && (!settings_.useOutputFolder || outputFolderURL());
}

void ConverterModel::add(std::vector<std::string> paths) {
    assertMainThread();
    // Returning before the counter rises matters, because only finishMerge() lowers it again.
    if (paths.empty() || isRunning_) return;
    const bool wasEnumerating = isEnumerating();
    ++addsInFlight_;
    // Adds may overlap, so this signal marks the first one beginning; finishMerge() sends the
    // other when the last one ends.
    if (!wasEnumerating) Q_EMIT isEnumeratingChanged();
    const int limit = std::max(0, capacity - static_cast<int>(rows_.size()));
    // A copy, so the pool thread never reads members that the main thread may be changing.
    auto snapshot = std::make_shared<const ListSnapshot>(ListSnapshot{listedPaths_, rows_.size(), listGeneration_});
    // The work is made here, not inside the coroutine: its parameters are
    // never captured by a lambda there.
    std::function<Collected()> work = [enumerate = services_.enumerate, paths = std::move(paths), limit, snapshot] {
        Collected out;
        out.generation = snapshot->generation;
        try {
            out.found = enumerate(paths, true, limit);
        } catch (const std::exception& e) {
            // The enumerator never fails; a stand-in that does lists nothing.
            qCWarning(Log::conversion(), "Collecting files failed: %s", e.what());
            out.found = BatchEnumeration{};
        }
        // The sizes are unsigned: without the comparison, a list longer than the capacity would
        // wrap round to a huge room.
        const std::size_t room =
            snapshot->rowCount < std::size_t(capacity) ? capacity - snapshot->rowCount : 0;
        std::unordered_map<std::string, QString> labelByType;
        for (std::size_t i = 0; i < out.found.items.size(); ++i) {
            const std::string path = paths::standardizedPath(out.found.items[i].url);
            // Duplicates, of listed rows or within this add, are skipped before the room is
            // checked. A full list given only known files is therefore not marked as cut.
            if (snapshot->paths.contains(path) || out.paths.contains(path)) continue;
            if (out.rows.size() >= room) {
                out.cut = true;
                break;
            }
            out.paths.insert(path);
            BatchInputItem& item = out.found.items[i];
            // The position the row will have once appended: with 5 rows in the snapshot, the first
            // new row gets 5 and the next 6. This holds only if the list is unchanged at the
            // merge.
            out.index.emplace(item.id, static_cast<int>(snapshot->rowCount + out.rows.size()));
            out.bytes += item.byteCount;
            countFormat(item, labelByType, out.countByLabel);
            // The spare copy, like the index, size and format count above, has to be taken before
            // the item is moved into its row.
            out.spareItems.push_back(item);
            out.rows.push_back({std::move(item), RowStatus::pending()});
        }
        return out;
    };
    collect(std::move(work), std::move(snapshot));
}

QCoro::Task<void> ConverterModel::collect(std::function<Collected()> work,
                                          std::shared_ptr<const ListSnapshot> snapshot) {
    QPointer<ConverterModel> self(this);
    Collected collected = co_await runInThreadPool(work);
    // The model may have been destroyed while the pool worked; nothing of it may be touched then.
    if (!self) co_return;
    merge(std::move(collected), *snapshot);
}

void ConverterModel::merge(Collected collected, const ListSnapshot& snapshot) {
    const std::size_t first = rows_.size();
    bool cut = collected.cut;
    if (collected.generation == listGeneration_) {
        // The list is the one the add saw: the work filtered against it
        // already, so its containers are moved in as they are.
        const bool spareComplete = runItems_.size() == first;
        // The containers can replace the old ones only when no rows are listed; otherwise they are
        // appended or merged.
        if (rows_.empty()) {
            rows_ = std::move(collected.rows);
            if (spareComplete) runItems_ = std::move(collected.spareItems);
            listedPaths_ = std::move(collected.paths);
            indexByID_ = std::move(collected.index);
        } else {
            // The spare copy grows along with the rows only if it was complete. Appending to one
            // that lags would put items at the wrong positions, so the refill adds them later
            // instead.
            rows_.insert(rows_.end(), std::make_move_iterator(collected.rows.begin()),
                         std::make_move_iterator(collected.rows.end()));
            if (spareComplete)
                runItems_.insert(runItems_.end(), std::make_move_iterator(collected.spareItems.begin()),
                                 std::make_move_iterator(collected.spareItems.end()));
            // No key is lost in these two merges, as the work has already left out every listed
            // path and counted positions from the old end.
            listedPaths_.merge(collected.paths);
            indexByID_.merge(collected.index);
        }
        if (!spareComplete) scheduleRunItemsRefill();
        for (const auto& [label, count] : collected.countByLabel) countByLabel_[label] += count;
        // Makes other adds under way take the slower path. If two begin at generation 4, the first
        // to merge raises it to 5, and the second then finds 4 and checks row by row.
        ++listGeneration_;
        Q_EMIT rowsChanged();
        finishMerge(collected.found, cut, totalBytes_ + collected.bytes);
        return;
    }
    // The list changed meanwhile: against the rows listed when the add
    // began (a row removed meanwhile stays out) and those listed now (an
    // overlapping add merged first), and the room left now.
    const bool spareComplete = runItems_.size() == first;
    for (Row& row : collected.rows) {
        const std::string path = paths::standardizedPath(row.item.url);
        if (snapshot.paths.contains(path) || listedPaths_.contains(path)) continue;
        // Checked for each row, since an overlapping add may have used up room that was free in
        // the snapshot.
        if (rows_.size() >= std::size_t(capacity)) {
            cut = true;
            break;
        }
        listedPaths_.insert(path);
        if (spareComplete) runItems_.push_back(row.item);
        rows_.push_back(std::move(row));
    }
    if (!spareComplete) scheduleRunItemsRefill();
    ++listGeneration_;
    Q_EMIT rowsChanged();
    // The positions and the byte sum made on the pool thread may be wrong for the changed list, so
    // they are worked out again for the rows from `first` on.
    finishMerge(collected.found, cut, indexRows(first, totalBytes_));
}

void ConverterModel::finishMerge(const BatchEnumeration& found, bool cut, std::int64_t totalBytes) {
    skippedCount_ += found.skippedCount;
    Q_EMIT skippedCountChanged();
    // Only ever raised here: a later add that fits completely does not take the mark away, but
    // clear() does.
    if (found.truncated || cut) setTruncated(true);
    // The summary and the progress of an earlier run no longer describe the list.
    setSummary(std::nullopt);
    setTotalBytes(totalBytes);
    publishFormatCounts();
    setProcessedCount(0);
    --addsInFlight_;
    // Sent last, so listeners find the totals and counts already up to date.
    if (addsInFlight_ == 0) Q_EMIT isEnumeratingChanged();
}

void ConverterModel::remove(const std::set<Uuid>& ids) {
    assertMainThread();
    if (isRunning_) return;
    // Removing a row shifts all those behind it, so reindex() rebuilds every position. IDs that
    // are not listed have no effect.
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

// Rebuilds everything derived from rows_ after rows were taken away.
void ConverterModel::reindex() {
    // An add still under way must not move in containers made for the old list.
    ++listGeneration_;
    indexByID_.clear();
    countByLabel_.clear();
    listedPaths_.clear();
    for (const Row& row : rows_) listedPaths_.insert(paths::standardizedPath(row.item.url));
    // The spare copy starts again from nothing, because its items must stand in the order of the
    // rows.
    runItems_.clear();
    scheduleRunItemsRefill();
    setTotalBytes(indexRows(0, 0));
    publishFormatCounts();
    setProcessedCount(0);
}

// Indexes and counts the rows from `first` on and returns the new byte total. With `first` 2, a
// total of 300 before and two further rows of 50 and 70 bytes, the result is 420. Counts are added
// to what is there, so a caller starting at 0 must clear them beforehand.
std::int64_t ConverterModel::indexRows(std::size_t first, std::int64_t totalBefore) {
    std::int64_t total = totalBefore;
    indexByID_.reserve(rows_.size());
    for (std::size_t i = first; i < rows_.size(); ++i) {
        const BatchInputItem& item = rows_[i].item;
        indexByID_[item.id] = static_cast<int>(i);
        total += item.byteCount;
        countFormat(item, labelByType_, countByLabel_);
    }
    return total;
}

void ConverterModel::countFormat(const BatchInputItem& item, std::unordered_map<std::string, QString>& labelByType,
                                 std::map<QString, int>& countByLabel) {
    const std::string key = item.typeIdentifier.value_or(std::string());
    auto label = labelByType.find(key);
    // The label is made once per type and then looked up. Types with the same label add up to one
    // count, and items without a type share one entry.
    if (label == labelByType.end()) label = labelByType.emplace(key, typeLabel(item.typeIdentifier)).first;
    ++countByLabel[label->second];
}

void ConverterModel::publishFormatCounts() {
    std::vector<FormatCount> pairs;
    for (const auto& [label, count] : countByLabel_) pairs.push_back({label, count});
    // Most frequent first; equal counts in label order (the map's), so the
    // footer reads the same every time.
    std::stable_sort(pairs.begin(), pairs.end(), [](const FormatCount& a, const FormatCount& b) {
        return a.count > b.count;
    });
    formatCounts_ = std::move(pairs);
    Q_EMIT formatCountsChanged();
}

void ConverterModel::scheduleRunItemsRefill() {
    // At most one slice is posted at a time, and the chain of slices ends once the copy is as long
    // as the list.
    if (runItemsRefillPosted_ || runItems_.size() >= rows_.size()) return;
    runItemsRefillPosted_ = true;
    // Posted to the event loop, so other events run between slices; Qt drops the call if the model
    // is destroyed first. For 2500 rows the slices hold 1000, 1000 and 500 items.
    QMetaObject::invokeMethod(
        this,
        [this] {
            runItemsRefillPosted_ = false;
            // A slice small enough to keep the turn short.
            constexpr std::size_t slice = 1000;
            const std::size_t end = std::min(rows_.size(), runItems_.size() + slice);
            runItems_.reserve(rows_.size());
            // Both sizes are read when the slice runs, not when it was posted, so it continues
            // correctly after the list has changed.
            for (std::size_t i = runItems_.size(); i < end; ++i) runItems_.push_back(rows_[i].item);
            scheduleRunItemsRefill();
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> ConverterModel::chooseFiles(QWidget* parent) {
    assertMainThread();
    // The local pointer keeps the dialogs object alive while the dialog is open, even if the model
    // goes.
    const std::shared_ptr<FileDialogs> dialogs = services_.fileDialogs;
    if (!dialogs) co_return;
    QPointer<ConverterModel> self(this);
    std::vector<std::string> chosen = co_await dialogs->chooseFilesAndFolders(Wording::text("Add"), parent);
    if (!self || chosen.empty()) co_return;
    // add() checks for itself whether a batch has started while the dialog was open, and then
    // ignores the choice.
    add(std::move(chosen));
}

QCoro::Task<void> ConverterModel::chooseOutputFolder(QWidget* parent) {
    assertMainThread();
    const std::shared_ptr<FileDialogs> dialogs = services_.fileDialogs;
    if (!dialogs) co_return;
    QPointer<ConverterModel> self(this);
    const std::optional<std::string> chosen = co_await dialogs->chooseFolder(QString(), std::nullopt, parent);
    // Without a chosen folder the settings stay as they were.
    if (!self || !chosen) co_return;
    // Two changes, each saved on its own.
    ConverterSettings withPath = settings_;
    withPath.outputFolderPath = *chosen;
    setSettings(std::move(withPath));
    // Copied afresh from settings_, so the new path and anything a settingsChanged slot altered
    // are kept.
    ConverterSettings turnedOn = settings_;
    turnedOn.useOutputFolder = true;
    setSettings(std::move(turnedOn));
}

// Encodes one listed image with the current settings and shows it beside the original. The outcome
// holds either an error or a complete encoding, never both.
void ConverterModel::makePreview(std::optional<Uuid> id) {
    assertMainThread();
    if (rows_.empty()) return;
    const Row* row = &rows_.front();
    if (id) {
        const auto found = indexByID_.find(*id);
        // Without an ID, or with one no longer listed, the first row is used.
        if (found != indexByID_.end()) row = &rows_[std::size_t(found->second)];
    }
    // A request made while a preview is being prepared is dropped, not queued.
    if (isPreparingPreview_) return;
    setIsPreparingPreview(true);
    // Engine, item and options as they are now: later changes reach only later previews.
    std::function<PreviewOutcome()> work = [engine = services_.engine, path = row->item.url,
                                            options = settings_.options()] {
        PreviewOutcome out;
        try {
            // A real encoding, so the size shown is that of the actual output. On failure no
            // thumbnails are made.
            auto encoded = engine->encode(path, options, {});
            if (!encoded) {
                out.error = encoded.error();
                return out;
            }
            out.original = ImageLoader::thumbnail(path, previewPixelSize);
            out.result = ImageLoader::thumbnailOfData(encoded->data, previewPixelSize);
            // Moved last, because the thumbnail above still reads the encoded data.
            out.encoded = std::move(*encoded);
        } catch (const std::exception& e) {
            qCWarning(Log::conversion(), "Preparing a preview failed: %s", e.what());
            // Discards whatever was filled in before the exception, so that only the error is
            // reported.
            out = PreviewOutcome{};
            out.error = ConversionError::encodingFailed();
        }
        return out;
    };
    preparePreview(std::move(work), row->item);
}

// Takes its own copy of the item, as the row may be moved or removed while the pool works.
QCoro::Task<void> ConverterModel::preparePreview(std::function<PreviewOutcome()> work, BatchInputItem item) {
    QPointer<ConverterModel> self(this);
    PreviewOutcome outcome = co_await runInThreadPool(work);
    if (!self) co_return;
    // Cleared before the outcome is looked at, so a failed preview does not block the next one.
    setIsPreparingPreview(false);
    if (outcome.error) {
        setErrorMessage(message(*outcome.error));
        co_return;
    }
    // Without an error the work has always filled this in.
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

void ConverterModel::setPreview(std::optional<Preview> preview) {
    assertMainThread();
    preview_ = std::move(preview);
    // Previews are not compared, so each one set is announced, unlike the values of the setters
    // below.
    Q_EMIT previewChanged();
}

void ConverterModel::setErrorMessage(std::optional<QString> message) {
    assertMainThread();
    if (errorMessage_ == message) return;
    errorMessage_ = std::move(message);
    Q_EMIT errorMessageChanged();
}

// Generates setters that signal only on a real change, so callers may set the same value
// repeatedly. The member is updated before the signal, and slots read the new value.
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
