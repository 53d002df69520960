#pragma once
// The one model behind the "Convert Images" window: the listed files and
// their statuses, the settings record, batch runs with coalesced progress, the
// trial preview and the window's error message.
//
// Main thread only. Each observed field has a getter and one signal; a setter
// signals only when the value differs, except rows, formatCounts and preview
// and in-place additions (appending rows, adding to skippedCount or
// processedCount), which always signal. Status changes of rows are announced
// by rowStatusesChanged(positions), once per applied batch of events.
//
// Background work (enumeration, the event pump, the preview) holds the model
// through a QPointer and applies nothing once it is gone. Destroying the model
// cancels a running batch and waits for its thread, so no conversion and no
// temporary file outlives it.
//
// The implementation is split: the list, settings and preview here, the
// batch run in ConverterModelRun.cpp.

#include "Converter/ConverterTexts.h"

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Async/Clock.h"
#include "Async/Sleeper.h"
#include "Converter/ConverterSettings.h"
#include "ImageProcessing/BatchConversion.h"
#include "ImageProcessing/BatchEnumerator.h"
#include "ImageProcessing/BatchSettings.h"
#include "ImageProcessing/ImageProcessingEngine.h"
#include "Preferences/DefaultsDomain.h"
#endif

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QWidget;

namespace tavrelo::app {

class FileDialogs;

class ConverterModel : public QObject {
    Q_OBJECT
public:
    /// The most files the list holds: one enumeration's default limit.
    static constexpr int capacity = BatchEnumerator::defaultLimit;
    /// Progress reaches the rows at most this often (plus the final batch).
    static constexpr std::chrono::milliseconds flushInterval{100};
    /// The longer side of both preview thumbnails.
    static constexpr int previewPixelSize = 1200;
    /// The most written files the file manager is asked to select at once.
    static constexpr int revealLimit = 50;
    /// How long finishForQuit waits for a cancelled batch to end.
    static constexpr std::chrono::seconds quitLimit{2};

    struct RowStatus {
        enum class Kind { done, failed, pending, converting, cancelled };
        Kind kind = Kind::pending;
        std::optional<ConversionResult> result; ///< done only
        std::optional<ConversionError> error;   ///< failed only

        static RowStatus pending() { return {}; }
        static RowStatus converting() { return {Kind::converting, {}, {}}; }
        static RowStatus cancelled() { return {Kind::cancelled, {}, {}}; }
        static RowStatus done(ConversionResult r) { return {Kind::done, std::move(r), {}}; }
        static RowStatus failed(ConversionError e) { return {Kind::failed, {}, e}; }
        friend bool operator==(const RowStatus&, const RowStatus&) = default;
    };

    struct Row {
        BatchInputItem item;
        RowStatus status;
    };

    /// The result of one trial conversion.
    struct Preview {
        QString fileName;
        std::optional<QImage> original;
        std::int64_t originalBytes = 0; ///< as listed
        std::optional<QImage> result;
        std::int64_t resultBytes = 0;
        QSizeF resultSize;
        ImageFormat format = ImageFormat::png;
        std::vector<ConversionWarning> warnings;
    };

    /// What the window's Cancel acts on while a batch runs.
    struct JobHandle {
        std::function<void()> cancelAction;
        void cancel() const {
            if (cancelAction) cancelAction();
        }
    };

    using Enumerate = std::function<BatchEnumeration(const std::vector<std::string>&, bool recursive, int limit)>;
    using RunBatch = std::function<BatchJob(std::vector<BatchInputItem>, BatchSettings)>;
    /// Shows files or one folder in the file manager, selected.
    using Reveal = std::function<void(const std::vector<std::string>&)>;

    struct Services {
        std::shared_ptr<const ImageProcessingEngine> engine;
        int maximumConcurrency = BatchConversionService::defaultConcurrency();
        /// Default: BatchEnumerator::enumerate.
        Enumerate enumerate;
        /// Default: a BatchConversionService over `engine`.
        RunBatch runBatch;
        /// Without one, the choosers do nothing.
        std::shared_ptr<FileDialogs> fileDialogs;
        /// Without one, revealing does nothing.
        Reveal reveal;
        /// Time the progress updates and the quit's limit (required).
        std::shared_ptr<const ContinuousClock> clock;
        std::shared_ptr<Sleeper> sleeper;
    };

    /// Loads the settings (a format the engine cannot write becomes png, in
    /// memory only).
    ConverterModel(Services services, std::shared_ptr<DefaultsDomain> defaults, QObject* parent = nullptr);
    ~ConverterModel() override;

    const std::vector<Row>& rows() const { return rows_; }
    std::int64_t totalBytes() const { return totalBytes_; }
    const std::vector<FormatCount>& formatCounts() const { return formatCounts_; }
    int processedCount() const { return processedCount_; }
    bool isEnumerating() const { return addsInFlight_ > 0; }
    bool isRunning() const { return isRunning_; }
    const std::optional<BatchSummary>& summary() const { return summary_; }
    int skippedCount() const { return skippedCount_; }
    bool truncated() const { return truncated_; }
    bool isPreparingPreview() const { return isPreparingPreview_; }
    const std::optional<Preview>& preview() const { return preview_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const ConverterSettings& settings() const { return settings_; }
    /// Present while a batch runs.
    std::optional<JobHandle> job() const;
    /// Batches of progress applied during the current or last run (the final one included).
    int flushCount() const { return flushCount_; }

    /// webp, jpeg, png, keeping those the engine writes.
    std::vector<ImageFormat> availableFormats() const;
    /// The settings' folder when it is an absolute path; a relative or empty
    /// one counts as none, so nothing is ever written into the working folder.
    std::optional<std::string> outputFolderURL() const;
    bool canStart() const;

    /// Saves and signals only when the record differs. A failed save is
    /// logged; the new settings stay in effect.
    void setSettings(ConverterSettings settings);
    /// The views only clear these.
    void setPreview(std::optional<Preview> preview);
    void setErrorMessage(std::optional<QString> message);

    /// Collects the image files of the given files and folders in the
    /// background and appends them as pending rows; refused during a run.
    void add(std::vector<std::string> paths);
    void remove(const std::set<Uuid>& ids);
    void clear();
    QCoro::Task<void> chooseFiles(QWidget* parent = nullptr);
    QCoro::Task<void> chooseOutputFolder(QWidget* parent = nullptr);

    /// Starts a run of every listed file when canStart().
    void start();
    /// Shows where the last run wrote (before any run: where the settings point).
    void revealOutputs();
    /// Converts one row (the first when `id` matches none) in memory and
    /// publishes a Preview; ignored while one is being prepared.
    void makePreview(std::optional<Uuid> id = std::nullopt);

    /// At quit: cancels a running batch and completes when its stream has
    /// ended or after `limit`, whichever comes first.
    QCoro::Task<void> finishForQuit(std::chrono::nanoseconds limit = quitLimit);

    static QString message(const ConversionError& error) { return ConverterTexts::message(error); }
    static QString message(ConversionWarning warning) { return ConverterTexts::message(warning); }
    static QString formatLabel(ImageFormat format) { return ConverterTexts::formatLabel(format); }
    static QString typeLabel(const std::optional<std::string>& id) { return ConverterTexts::typeLabel(id); }

Q_SIGNALS:
    void rowsChanged();
    void totalBytesChanged();
    void formatCountsChanged();
    void processedCountChanged();
    void isEnumeratingChanged();
    void isRunningChanged();
    void summaryChanged();
    void skippedCountChanged();
    void truncatedChanged();
    void isPreparingPreviewChanged();
    void previewChanged();
    void errorMessageChanged();
    void settingsChanged();
    /// Rows whose status changed, ascending.
    void rowStatusesChanged(const QList<int>& positions);

public:
    /// The event pump's state (ConverterModelRun.cpp).
    struct PumpState;

private:
    friend struct PumpState;

    /// What the preview's background work gives back.
    struct PreviewOutcome {
        std::optional<EncodedImage> encoded;
        std::optional<ConversionError> error; ///< set when `encoded` is not
        std::optional<QImage> original;
        std::optional<QImage> result;
    };

    using PathSet = std::unordered_set<std::string>;

    /// The list as an add found it, for its background work.
    struct ListSnapshot {
        PathSet paths;              ///< standardised paths of the rows
        std::size_t rowCount = 0;
        std::uint64_t generation = 0;
    };

    /// One add's files, made ready in the background: filtered against the
    /// list as the add found it and cut to the room it had, with their rows,
    /// paths, index entries (positions from the snapshot's row count), sums
    /// and spare copies for the next run. When the list has not changed
    /// since, the merge on the main thread only moves containers.
    struct Collected {
        BatchEnumeration found;                     ///< every item the enumerator gave
        std::vector<Row> rows;                      ///< the items kept, in order (moved out of `found`)
        std::vector<BatchInputItem> spareItems;     ///< copies of rows' items
        PathSet paths;                              ///< the kept rows' standardised paths
        std::unordered_map<Uuid, int> index;
        std::int64_t bytes = 0;
        std::map<QString, int> countByLabel;
        bool cut = false;
        std::uint64_t generation = 0;
    };

    QCoro::Task<void> collect(std::function<Collected()> work, std::shared_ptr<const ListSnapshot> snapshot);
    void merge(Collected collected, const ListSnapshot& snapshot);
    /// The signals of a merge after its rows went in, in their order.
    void finishMerge(const BatchEnumeration& found, bool cut, std::int64_t totalBytes);
    /// Rebuilds the paths, the index, the total and the format counts from all rows.
    void reindex();
    /// Adds the rows from `first` on to the index and the format counts;
    /// gives `totalBefore` (the total of the rows before them) plus their bytes.
    std::int64_t indexRows(std::size_t first, std::int64_t totalBefore);
    /// Counts `item` under its format's label, making the label once per type
    /// identifier (the labels are kept in `labelByType`).
    static void countFormat(const BatchInputItem& item, std::unordered_map<std::string, QString>& labelByType,
                            std::map<QString, int>& countByLabel);
    /// formatCounts from the counts per label.
    void publishFormatCounts();
    /// Copies the items of the rows not yet in runItems_, a slice per turn of
    /// the event loop, so that start() finds them ready.
    void scheduleRunItemsRefill();

    void apply(const std::vector<BatchEvent>& events);
    void finishRun(const std::vector<BatchEvent>& events);
    void endRunHandles();
    void stopPumpTimer();
    QCoro::Task<void> preparePreview(std::function<PreviewOutcome()> work, BatchInputItem item);

    void setTotalBytes(std::int64_t value);
    void setProcessedCount(int value);
    void setIsRunning(bool value);
    void setSummary(std::optional<BatchSummary> value);
    void setSkippedCount(int value);
    void setTruncated(bool value);
    void setIsPreparingPreview(bool value);

    Services services_;
    std::shared_ptr<DefaultsDomain> defaults_;

    std::vector<Row> rows_;
    std::unordered_map<Uuid, int> indexByID_;
    /// The standardised paths of the rows (the duplicate check of adds).
    PathSet listedPaths_;
    /// Rows per format label, and the label of each type identifier met.
    std::map<QString, int> countByLabel_;
    std::unordered_map<std::string, QString> labelByType_;
    /// Copies of the items of the first rows, in row order, ready to be
    /// handed to the next run (start() then copies none on the main thread).
    std::vector<BatchInputItem> runItems_;
    bool runItemsRefillPosted_ = false;
    /// Counts the changes of the list (appends, removals), so a merge knows
    /// whether the list is still the one its add saw.
    std::uint64_t listGeneration_ = 0;
    std::int64_t totalBytes_ = 0;
    std::vector<FormatCount> formatCounts_;
    int processedCount_ = 0;
    int addsInFlight_ = 0;
    bool isRunning_ = false;
    std::optional<BatchSummary> summary_;
    int skippedCount_ = 0;
    bool truncated_ = false;
    bool isPreparingPreview_ = false;
    std::optional<Preview> preview_;
    std::optional<QString> errorMessage_;
    ConverterSettings settings_;

    // The running batch: its cancel and join, the pump's shared state, and
    // where it writes (kept after the run for revealing).
    std::function<void()> jobCancel_;
    std::function<void()> jobWait_;
    std::shared_ptr<PumpState> pump_;
    std::optional<BatchOutputLocation> lastRunOutput_;
    int flushCount_ = 0;
};

} // namespace tavrelo::app
