#pragma once
// The small values the editor model publishes and the canvas and the views
// read: a tab, an image's load state, a pending text entry and a recognition
// result.

#include "Editor/UuidMetaType.h"
#include "Models/CaptureRecord.h"
#include "Models/Geometry.h"

#include <QImage>
#include <QString>

#include <optional>

namespace tavrelo::app {

/// One tab of the editor: a capture from the history or an opened image.
struct EditorTab {
    CaptureRecord record;
    /// At most 96 pixels on the longer side; absent until loaded.
    std::optional<QImage> thumbnail;

    const Uuid& id() const { return record.id(); }

    /// Records equal, thumbnails both absent or both present: a newer
    /// thumbnail of the same capture is no change worth telling anyone of.
    friend bool operator==(const EditorTab& a, const EditorTab& b) {
        return a.record == b.record && a.thumbnail.has_value() == b.thumbnail.has_value();
    }
};

enum class ImageLoadState { loading, loaded, unavailable };

/// A pending text entry: a new text at `point` (no annotation), or the edit
/// of an existing text annotation. Every request has a fresh id, so the text
/// entry opens anew each time.
struct TextEditRequest {
    Uuid id;
    Point point;
    std::optional<Uuid> annotationID;
    Text text;
    friend bool operator==(const TextEditRequest&, const TextEditRequest&) = default;
};

/// A recognition result as the recognized-text sheet shows it. No equality:
/// every assignment is news.
struct TextRecognitionPresentation {
    Uuid id;
    QString text;
    bool copied = false;
};

} // namespace tavrelo::app
