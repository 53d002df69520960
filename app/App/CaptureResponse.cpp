/*
 * Routes one captured record to the editor, preview or notifier, and stores the user's picked
 * capture action. The setter's coroutines share a counter that tells a late permission answer
 * whether it still counts.
 */
#include "App/CaptureResponse.h"

namespace tavrelo::app {

void CaptureResponder::operator()(const PipelineEvent::Captured& captured) const {
    const CaptureRecord& record = captured.record;
    if (captured.isCatchUp) {
        actions_.addTab(record);
        return;
    }
    const CaptureAction action = actions_.currentAction();
    const bool opensEditor = action == CaptureAction::openEditor;
    if (opensEditor) actions_.showEditor();
    actions_.tellEditor(record, opensEditor);
    if (!captured.originalFile) return;
    const std::string& path = *captured.originalFile;
    switch (action) {
    case CaptureAction::floatingPreview:
        actions_.showPreview(record, path);
        break;
    case CaptureAction::notification:
        actions_.notify(record, path);
        break;
    case CaptureAction::openEditor:
    case CaptureAction::none:
        break;
    }
}

QCoro::Task<bool> CaptureActionSetter::set(CaptureAction action) {
    // Taken by every call, also those that store at once: a notification choice takes 1, "none"
    // takes 2 and stores, and the late answer finds 2 instead of 1 and stores nothing.
    const std::uint64_t sequence = ++state_->latest;
    if (action != CaptureAction::notification) {
        state_->actions.store(action);
        co_return true;
    }
    co_return co_await storeWhenAuthorized(state_, sequence);
}

// Static and given the state by value, so the coroutine can finish after the setter is destroyed.
QCoro::Task<bool> CaptureActionSetter::storeWhenAuthorized(std::shared_ptr<State> state, std::uint64_t sequence) {
    const bool authorized = co_await state->actions.requestAuthorization();
    if (!authorized) co_return false;
    // Another choice started while the answer was pending: it is the user's latest.
    if (state->latest != sequence) co_return false;
    state->actions.store(CaptureAction::notification);
    co_return true;
}

} // namespace tavrelo::app
