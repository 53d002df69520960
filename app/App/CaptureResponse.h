#pragma once
// How the application answers a capture, and how the user's choice of that
// answer is stored, over function objects so both are tested without windows,
// a bus or an editor.
//
// A catch-up capture (found at start, made while nothing watched) only joins
// the editor's tabs. A live one reads the capture action once: the editor is
// shown at once for "open editor"; the editor model is told of the capture for
// every action ("none" included); then, when the pipeline found the original
// file, it is handed to the floating preview or the notifier. Nothing here
// looks for the file again: the capture carries where it is.

#include "CaptureMonitor/PipelineEvent.h"
#include "Foundation/Uuid.h"
#include "Models/CaptureRecord.h"
#include "Models/PreferenceEnums.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrelo::app {

class CaptureResponder {
public:
    struct Actions {
        std::function<CaptureAction()> currentAction;
        /// Shows the editor window with no capture selected.
        std::function<void()> showEditor;
        /// Starts the editor model's handling of a live capture (a task of its own).
        std::function<void(const CaptureRecord&, bool openedForCapture)> tellEditor;
        /// Starts adding a catch-up capture to the editor's tabs (a task of its own).
        std::function<void(const CaptureRecord&)> addTab;
        std::function<void(const CaptureRecord&, const std::string& path)> showPreview;
        std::function<void(const CaptureRecord&, const std::string& path)> notify;
    };

    explicit CaptureResponder(Actions actions) : actions_(std::move(actions)) {}

    /// The capture controller's callback.
    void operator()(const PipelineEvent::Captured& captured) const;

private:
    Actions actions_;
};

/// Stores the capture action the user picked. Only "notification" waits (for
/// the notifier's answer whether notifications can be shown); the picker's
/// clicks are not serialised, so a choice made while that answer is pending
/// wins over it: a "notification" answer is stored only when no later call
/// started meanwhile.
class CaptureActionSetter {
public:
    struct Actions {
        std::function<QCoro::Task<bool>()> requestAuthorization;
        std::function<void(CaptureAction)> store;
    };

    explicit CaptureActionSetter(Actions actions) : state_(std::make_shared<State>(State{std::move(actions), 0})) {}

    /// Whether the action was stored. For "notification" without permission,
    /// or overtaken by a later call, false and the preference unchanged.
    QCoro::Task<bool> set(CaptureAction action);

private:
    struct State {
        Actions actions;
        std::uint64_t latest;
    };
    static QCoro::Task<bool> storeWhenAuthorized(std::shared_ptr<State> state, std::uint64_t sequence);

    std::shared_ptr<State> state_;
};

} // namespace tavrelo::app
