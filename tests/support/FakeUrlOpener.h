#pragma once
// Records the URLs the code under test would open.

#include "Platform/UrlOpener.h"

#include <vector>

namespace tavrelo::test {

class FakeUrlOpener final : public app::UrlOpener {
public:
    std::vector<QUrl> opened;
    bool answer = true;
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return answer;
    }
};

} // namespace tavrelo::test
