#pragma once
// The first-run window: a dark sidebar listing five steps, the current step's
// content and a footer of navigation buttons. It ends by marking onboarding
// complete (turning watching on when asked and a folder is set) and handing
// over to `finish`, which closes the window and shows the editor.
//
// A step's "comes on screen" work runs when the step becomes current (also
// after Back) and when the program shows the window, never on a spontaneous
// show (un-minimising, a workspace switch), which would restart a waiting test.

#include "Models/PreferenceEnums.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVariantAnimation;

namespace tavrelo {
class LoginItemModel;
class PreferencesModel;
class ScreenshotFolderAdvisor;
} // namespace tavrelo

namespace tavrelo::app {

class Appearance;
class AppearanceSwitcher;
class CaptureController;
class ChoiceCard;
class FileDialogs;
class FolderCard;
class PillButton;
class StepRow;
class SystemSettingsPanes;
class UpdateController;

struct OnboardingServices {
    PreferencesModel& preferences;
    CaptureController& capture;
    UpdateController& updates;
    LoginItemModel& loginItem;
    SystemSettingsPanes& panes;
    FileDialogs& dialogs;
    Appearance& appearance;
    /// Stores the capture action the user picked (the environment's setter).
    std::function<QCoro::Task<bool>(CaptureAction)> setCaptureAction;
    /// The update site the Ready step names.
    QString updateHost;
};

/// What the folder step proposes, from what it knows; the first rule that
/// gives a folder wins.
struct FolderProposal {
    std::optional<std::string> pendingFolder; ///< picked with "Change…"
    std::optional<std::string> storedSource;  ///< the watched folder's stored path
    bool configureScreenshotSettings = true;
    std::string recommendedFolder;
    std::string systemFolder;

    std::string proposed(const ScreenshotFolderAdvisor& advisor) const;
};

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int stepCount = 5;
    /// How long a step takes to slide in; steps change at once while
    /// animations are off (tests, reduced motion).
    static constexpr std::chrono::milliseconds stepAnimation{350};
    static constexpr QSize fixedSize{820, 620};

    /// `finish` runs after onboarding was marked complete: it closes the
    /// window and shows the editor.
    OnboardingView(OnboardingServices services, std::function<void()> onFinish, QWidget* parent = nullptr);
    ~OnboardingView() override;

    void setFinish(std::function<void()> finish) { finish_ = std::move(finish); }

    int step() const { return step_; }
    bool configureScreenshotSettings() const { return configure_; }
    bool instantEditor() const { return instantEditor_; }
    const std::optional<QString>& folderError() const { return folderError_; }
    std::string proposedFolder() const;

    // The pieces tests and tavui reach.
    PillButton* primaryButton() const { return primary_; }
    PillButton* backButton() const { return back_; }
    QAbstractButton* skipSetupButton() const { return skipSetup_; }
    StepRow* stepRow(int index) const { return rows_.at(std::size_t(index)); }
    AppearanceSwitcher* appearanceSwitcher() const { return switcher_; }
    /// The content of a step (each is built once and refreshed).
    QWidget* stepContent(int index) const { return pages_.at(std::size_t(index)); }
    ChoiceCard* yesCard() const { return yes_; }
    ChoiceCard* noCard() const { return no_; }
    FolderCard* folderCard() const { return folderCard_; }
    /// The scroll area of a step, whose content scrolls above the footer
    /// when it is taller than the room it has.
    QScrollArea* stepScrollArea(int index) const { return scrolls_.at(std::size_t(index)); }

    /// Shows a step as if the user had walked there, running its hook; for
    /// tavui's pictures of each step.
    void goToStep(int step);

    /// The folder-step actions, public for the pictures and tests.
    void chooseConfigure(bool configure);
    void setInstantEditor(bool on);

protected:
    void showEvent(QShowEvent* event) override;
    /// Logs "Onboarding window painted" (debug) once, when the first frame
    /// of the whole window has been painted: what a first launch is timed to.
    bool event(QEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildWelcome();
    QWidget* buildFolderStep();
    QWidget* buildCaptureStep();
    QWidget* buildFirstScreenshotStep();
    QWidget* buildReadyStep();
    QWidget* wrapInScroll(QWidget* content, int index);

    void refresh();
    void refreshFolderStep();
    void refreshFirstScreenshotStep();
    void refreshReadyStep();
    void refreshFooter();
    void setStep(int step);
    void stepCameOnScreen();
    void primaryAction();
    void useFolder();
    void showFolderError(QString error);
    void finish(bool enableWatching);
    static QCoro::Task<void> chooseFolder(QPointer<OnboardingView> self);

    OnboardingServices services_;
    std::function<void()> finish_;

    int step_ = 0;
    std::optional<std::string> pendingFolder_;
    bool instantEditor_ = true;
    bool painted_ = false;
    bool configure_ = true;
    std::optional<QString> folderError_;

    std::vector<StepRow*> rows_;
    AppearanceSwitcher* switcher_ = nullptr;
    QWidget* host_ = nullptr;
    std::vector<QWidget*> pages_;
    std::vector<QScrollArea*> scrolls_;
    QVariantAnimation* slide_ = nullptr;
    QAbstractButton* skipSetup_ = nullptr;
    PillButton* back_ = nullptr;
    PillButton* primary_ = nullptr;

    // Folder step.
    ChoiceCard* yes_ = nullptr;
    ChoiceCard* no_ = nullptr;
    FolderCard* folderCard_ = nullptr;
    QWidget* tidyLabel_ = nullptr;
    QLabel* tidyText_ = nullptr;
    QWidget* changesPanel_ = nullptr;
    class SystemChangesTable* changesTable_ = nullptr;
    class TrailingSwitchRow* instantRow_ = nullptr;
    QWidget* clipboardWarning_ = nullptr;
    QWidget* folderWarning_ = nullptr;
    QLabel* folderWarningText_ = nullptr;
    QWidget* errorLine_ = nullptr;
    QLabel* errorText_ = nullptr;
    QLabel* applyCaption_ = nullptr;

    // First-screenshot step.
    QStackedLayout* statusLine_ = nullptr;

    // Ready step.
    QWidget* updateRow_ = nullptr;
    QWidget* updateDivider_ = nullptr;
    class TrailingSwitchRow* trayRow_ = nullptr;
    class TrailingSwitchRow* updatesRow_ = nullptr;
};

} // namespace tavrelo::app
