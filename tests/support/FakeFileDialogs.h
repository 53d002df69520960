#pragma once
// File dialogs that answer from a script at once and record what was asked.
// An empty script answers as a cancelled dialog.

#include "App/System/FileDialogs.h"

#include <deque>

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

private:
    template <class T> static T next(std::deque<T>& script) {
        if (script.empty()) return T{};
        T answer = std::move(script.front());
        script.pop_front();
        return answer;
    }
};

} // namespace tavrelo::test
