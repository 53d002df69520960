#pragma once
// The editor's three-tab fixture, written through the real core: three
// generated captures recorded in a JSON history, and a draft for the second
// one holding an arrow, a text and a crop. fixture.json says which capture
// is selected and what the draft holds, for the scripts that check the
// window.

#include "Foundation/Uuid.h"
#include "Models/Geometry.h"

#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace tavui {

struct EditorFixture {
    struct Capture {
        tavrelo::Uuid id;
        QString path;
        QSize size;
    };
    QString directory;
    std::vector<Capture> captures; ///< newest first, as the tabs show them
    tavrelo::Uuid selected;        ///< the second capture, the one with the draft
    tavrelo::Rect crop;

    QString historyFile() const;
    QString draftsFolder() const;

    /// Writes the fixture into `directory` (made when missing); the capture
    /// sizes default to 2880 × 1800, 1920 × 1080 and 1440 × 900.
    static std::optional<EditorFixture> write(const QString& directory, std::vector<QSize> sizes = {});
    /// Reads fixture.json of a written fixture.
    static std::optional<EditorFixture> read(const QString& directory);
};

} // namespace tavui
