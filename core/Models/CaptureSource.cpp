/*
 * Maps capture sources to their text values and back, for JSON. Both directions must use the same
 * spelling, or a written record could not be read again.
 */
#include "Models/CaptureSource.h"

namespace tavrelo {

std::optional<CaptureSource> captureSourceFromRawValue(std::string_view text) {
    if (text == "nativeWatcher") return CaptureSource::nativeWatcher;
    if (text == "manualImport") return CaptureSource::manualImport;
    return std::nullopt;
}

std::string_view rawValue(CaptureSource source) {
    switch (source) {
    case CaptureSource::nativeWatcher: return "nativeWatcher";
    case CaptureSource::manualImport: return "manualImport";
    }
    // Reached only by a value outside the enumeration, since the switch handles both cases.
    return "nativeWatcher";
}

Json captureSourceToJson(CaptureSource source) { return Json(std::string(rawValue(source))); }

template <>
CaptureSource JsonIn::as<CaptureSource>() const {
    const std::string text = as<std::string>();
    auto source = captureSourceFromRawValue(text);
    // The next line dereferences the optional, so this relies on fail not returning.
    if (!source) fail("Cannot initialize CaptureSource from invalid String value " + text);
    return *source;
}

} // namespace tavrelo
