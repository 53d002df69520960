// tavctl render: flattens an annotation document onto its image and writes
// the result as PNG, as the editor's Save does (load, render, encode, write).
#include "Command.h"

#include "Foundation/Json.h"
#include "ImageProcessing/ImageExporter.h"
#include "Models/AnnotationDocument.h"
#include "Persistence/FileContents.h"
#include "Rendering/AnnotationRenderer.h"
#include "Rendering/ImageLoader.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace tavctl {
namespace {
namespace render_command {

using namespace tavrelo;

constexpr const char* kUsage = "render --image IMG --doc DOC.json --out OUT.png";

int fail(const std::string& message) {
    std::fprintf(stderr, "tavctl: %s\n", message.c_str());
    return 1;
}

int runRender(const Args& args) {
    std::optional<std::string> imagePath, docPath, outPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::optional<std::string>* target = args[i] == "--image" ? &imagePath
                                             : args[i] == "--doc" ? &docPath
                                             : args[i] == "--out" ? &outPath
                                                                  : nullptr;
        if (!target || i + 1 >= args.size()) return usageError(kUsage);
        *target = args[++i];
    }
    if (!imagePath || !docPath || !outPath) return usageError(kUsage);

    // The document first: reading it costs little next to decoding the image.
    const auto json = readFileContents(*docPath);
    if (!json) return fail("cannot read " + *docPath + ": " + std::strerror(json.error()));
    const auto document = decodeJsonText<AnnotationDocument>(*json);
    if (!document) return fail(*docPath + ": " + document.error().message());

    auto image = ImageLoader::loadImage(*imagePath);
    if (!image)
        return fail(image.error() == ImageLoadError::outOfMemory ? "not enough memory for the image " + *imagePath
                                                                 : "cannot read the image " + *imagePath);
    auto rendered = AnnotationRenderer::render(*image, *document);
    *image = QImage(); // the source's pixels are not needed for encoding
    if (!rendered) return fail("cannot render: " + std::string(renderErrorName(rendered.error())));
    // The quality the editor's export passes; PNG ignores it. The rendered
    // pixels are handed over, so the encoder works on them in place.
    const auto png = ImageExporter::encode(std::move(*rendered), ImageFormat::png, 0.9);
    if (!png) return fail("cannot encode the result as PNG");
    if (!ImageExporter::write(*png, *outPath, true)) return fail("cannot write " + *outPath);
    return 0;
}

const Register render("render", "  " + std::string(kUsage) + "   flatten the document onto the image", runRender);

} // namespace render_command
} // namespace
} // namespace tavctl
