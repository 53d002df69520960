// tavctl json roundtrip <TypeName> <file>: decodes the JSON in the file as that
// record and prints its encoding (sorted keys, "/" escaped), so a stored file
// can be checked against what the system itself would write.
#include "Command.h"

#include "Foundation/Json.h"
#include "Models/AnnotationDocument.h"
#include "Models/CaptureRecord.h"
#include "Models/StoredFileReference.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tavctl {

namespace {
namespace json_command {

/// Decodes the value as a record and encodes it again; the error text on failure.
using RoundTrip = tavrelo::Expected<std::string, std::string> (*)(const tavrelo::Json&);

template <class Record>
tavrelo::Expected<std::string, std::string> roundTrip(const tavrelo::Json& value) {
    auto record = tavrelo::decodeJson<Record>(value);
    if (!record) return tavrelo::unexpected("cannot decode: " + record.error().message());
    auto text = tavrelo::encodeRecord(*record);
    if (!text) return tavrelo::unexpected("cannot encode: " + text.error().description);
    return *text;
}

/// One line per record type the command knows.
const std::map<std::string, RoundTrip>& roundTripTypes() {
    static const std::map<std::string, RoundTrip> types = {
        {"AnnotationDocument", &roundTrip<tavrelo::AnnotationDocument>},
        {"CaptureRecord", &roundTrip<tavrelo::CaptureRecord>},
        {"StoredFileReference", &roundTrip<tavrelo::StoredFileReference>},
    };
    return types;
}

std::string typeNames() {
    std::string names;
    for (const auto& [name, run] : roundTripTypes()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

/// The file's bytes, or the errno of the failure (a folder fails too).
tavrelo::Expected<std::string, int> readWholeFile(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return tavrelo::unexpected(errno);
    std::string out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) out.append(buffer, n);
    if (std::ferror(file.get())) return tavrelo::unexpected(errno ? errno : EIO);
    return out;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "tavctl: %s\n", message.c_str());
    return 1;
}

int runJson(const Args& args) {
    if (args.size() != 3 || args[0] != "roundtrip")
        return usageError("usage: tavctl json roundtrip <TypeName> <file>");
    auto type = roundTripTypes().find(args[1]);
    if (type == roundTripTypes().end())
        return usageError("unknown type \"" + args[1] + "\" (known: " + typeNames() + ")");
    auto contents = readWholeFile(args[2]);
    if (!contents) return fail("cannot read " + args[2] + ": " + std::strerror(contents.error()));

    auto value = tavrelo::parseJson(*contents);
    if (!value) return fail(args[2] + ": " + value.error().message());
    auto text = type->second(*value);
    if (!text) return fail(args[2] + ": " + text.error());
    std::printf("%s\n", text->c_str());
    return 0;
}

const Register json("json", "  json roundtrip <TypeName> <file>   decode the file as that record and print its encoding",
                    runJson);

} // namespace json_command
} // namespace

} // namespace tavctl
