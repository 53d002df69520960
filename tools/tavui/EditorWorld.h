#pragma once
// An editor model over the real core (a JSON history, a draft store, real
// image loading) in a fixture folder, with the stand-ins tavui needs: a
// memory defaults domain, an update controller on the fake updater, and
// either the real recogniser or one that never answers.

#include "EditorFixture.h"

#include "Platform/Updates/UpdateController.h"
#include "Async/Sleeper.h"
#include "Editor/EditorModel.h"
#include "Editor/Views/EditorViewServices.h"
#include "Platform/Clipboard.h"
#include "Platform/FileDialogs.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"
#include "UI/Appearance.h"
#include "UI/ColorPanelBridge.h"
#include "support/FakeEditorRecognition.h"
#include "support/FakeUpdateBackend.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tavui {

struct ShotContext;

class EditorWorld {
public:
    enum class Content { threeTabs, empty };
    struct Options {
        Content content = Content::threeTabs;
        /// Sensitive-data detection waits forever (the Redact spinner).
        bool stallRecognition = false;
        /// Flattening fails, so every export reports an error.
        bool failRender = false;
        /// Capture sizes for a fixture written here.
        std::vector<QSize> sizes;
    };

    /// Uses --fixture DIR when given (three tabs), else writes one into a temporary folder.
    EditorWorld(const std::optional<QString>& fixtureDir, tavrelo::app::ColorScheme scheme, Options options);
    ~EditorWorld();

    tavrelo::app::EditorModel& model() { return *model_; }
    const std::optional<EditorFixture>& fixture() const { return fixture_; }
    tavrelo::MemoryDefaultsDomain& defaults() { return defaults_; }
    tavrelo::app::Appearance& appearance() { return appearance_; }
    tavrelo::app::UpdateController& updates() { return updates_; }
    tavrelo::test::FakeUpdateBackend& updater() { return *updater_; }
    tavrelo::Sleeper& sleeper() { return sleeper_; }
    tavrelo::app::ColorPanelBridge& colorPanel() { return colorPanel_; }
    /// The editor window's pieces: the real live-text reader, sleeper and colour panel.
    tavrelo::app::EditorViewServices viewServices();

    /// Reloads the tabs and selects `tab` (the fixture's selection when none),
    /// then waits until its image has loaded or failed.
    void load(std::optional<tavrelo::Uuid> tab = std::nullopt);
    /// A history record for a file that is not there.
    tavrelo::Uuid addMissingCapture();

private:
    QTemporaryDir temporary_;
    std::optional<EditorFixture> fixture_;
    tavrelo::TimerSleeper sleeper_;
    std::shared_ptr<tavrelo::HistoryRepository> history_;
    std::shared_ptr<tavrelo::DraftStore> drafts_;
    tavrelo::MemoryDefaultsDomain defaults_;
    std::shared_ptr<tavrelo::UserDefaultsPreferencesStore> preferencesStore_;
    tavrelo::PreferencesModel preferences_;
    tavrelo::app::Appearance appearance_;
    std::shared_ptr<tavrelo::test::FakeUpdateBackend> updater_;
    tavrelo::app::UpdateController updates_;
    tavrelo::test::FakeEditorRecognition stalled_;
    tavrelo::app::CoreEditorRecognition recognition_;
    tavrelo::app::SystemClipboard clipboard_;
    tavrelo::app::ColorPanelBridge colorPanel_;
    std::shared_ptr<tavrelo::app::QtFileDialogs> dialogs_ = std::make_shared<tavrelo::app::QtFileDialogs>();
    std::unique_ptr<tavrelo::app::EditorModel> model_;
};

} // namespace tavui
