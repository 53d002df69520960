#pragma once
// What the live-text layer reads of the canvas it belongs to: the tool, the
// image and the document the canvas shows. The canvas view is the host; tests
// stand in with their own.

#include "Editor/EditorTool.h"

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Models/AnnotationDocument.h"
#endif

#include <QImage>

#include <optional>

namespace tavrelo::app {

class LiveTextHost {
public:
    virtual ~LiveTextHost() = default;
    virtual EditorTool tool() const = 0;
    /// Null when there is none.
    virtual const QImage& image() const = 0;
    virtual const std::optional<AnnotationDocument>& document() const = 0;
};

} // namespace tavrelo::app
