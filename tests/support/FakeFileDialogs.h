/*
 * Each chooser first appends what it was asked to its request list, then takes the front of its
 * own answer queue through next(). Only chooseSaveFile() may suspend in between, on the gate that
 * holdSave() makes and answerSave() rings. The test fills the queues and reads the lists directly.
 */
#pragma once
// File dialogs that answer from a script at once and record what was asked.
// An empty script answers as a cancelled dialog. Save choosers can be held
// open until the test lets them answer.

#include "Platform/FileDialogs.h"
#include "Async/Sleeper.h"

#include <deque>
#include <memory>

namespace tavrelo::test {

class FakeFileDialogs final : public app::FileDialogs {
public:
    struct FolderRequest {
        QString message;
        std::optional<std::string> start;
        QWidget* parent;
    };

    std::deque<std::optional<std::string>> folderAnswers;
    std::deque<std::vector<std::string>> openAnswers;
    std::vector<FolderRequest> folderRequests;
    std::vector<QWidget*> openRequests;
    std::deque<std::vector<std::string>> filesAndFoldersAnswers;
    std::vector<QString> filesAndFoldersPrompts;
    std::deque<std::optional<std::string>> saveAnswers;
    std::vector<app::SaveFileRequest> saveRequests;
    std::vector<QWidget*> saveParents;

    /// Later save choosers wait, open, until answerSave().
    void holdSave() { saveGate_ = std::make_shared<Wakeup>(); }
    void answerSave() {
        // The member is emptied before the ring, so a save chooser that starts from then on does
        // not wait. With no gate held the call does nothing.
        if (auto gate = std::exchange(saveGate_, nullptr)) gate->ring(true);
    }

    QCoro::Task<std::optional<std::string>> chooseFolder(QString message, std::optional<std::string> start,
                                                         QWidget* parent) override {
        folderRequests.push_back({message, start, parent});
        co_return next(folderAnswers);
    }
    QCoro::Task<std::vector<std::string>> chooseImagesToOpen(QWidget* parent) override {
        openRequests.push_back(parent);
        co_return next(openAnswers);
    }

    QCoro::Task<std::vector<std::string>> chooseFilesAndFolders(QString prompt, QWidget*) override {
        filesAndFoldersPrompts.push_back(prompt);
        co_return next(filesAndFoldersAnswers);
    }

    QCoro::Task<std::optional<std::string>> chooseSaveFile(app::SaveFileRequest request, QWidget* parent) override {
        saveRequests.push_back(std::move(request));
        saveParents.push_back(parent);
        // The local copy keeps the gate alive through the wait, because answerSave() drops the
        // member's reference.
        if (auto gate = saveGate_) {
            const bool rang = co_await gate->wait(std::stop_token());
            (void)rang;
        }
        // Taken only after the wait, so the answer may still be queued while the chooser is held.
        co_return next(saveAnswers);
    }

private:
    std::shared_ptr<Wakeup> saveGate_;

    // With one answer queued, the first call gets it and the second gets T{}, which is nullopt or
    // an empty list.
    template <class T> static T next(std::deque<T>& script) {
        if (script.empty()) return T{};
        T answer = std::move(script.front());
        script.pop_front();
        return answer;
    }
};

} // namespace tavrelo::test
