/*
 * Pins down how a capture record is stored as JSON and compared as a value. Most tests start from
 * one of two records, one with the optional fields absent and one with them filled, change a
 * single thing, and look at the decoding result, the written keys or the equality. Numbers get
 * special care, since dates must survive to the last bit and file numbers use the full unsigned
 * 64-bit range. Texts count as equal when they are canonically equivalent, and the hashes must
 * follow.
 */
#include "Models/CaptureRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace tavrelo;

namespace {

// Shared by both records and written in upper case, the form expected in the encoded text; the
// table of variations also reads it in lower case.
const Uuid kId = *Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");

CaptureRecord minimalRecord() {
    return CaptureRecord(kId, Date(734567890), StoredFileReference("/home/a/Pictures/Screenshot.png"),
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, CaptureSource::manualImport,
                         std::nullopt);
}

// The values are the hard ones: a date with a long fraction, bookmark bytes that are not valid
// UTF-8, and the largest file number. The second bookmark begins with a zero byte, so its length
// is given explicitly; as a plain C string it would be empty.
CaptureRecord fullRecord() {
    return CaptureRecord(
        kId, Date(734567890.123456789), StoredFileReference("/home/a/Pictures/Screenshot 1.png", "\x01\x02\xFF"),
        StoredFileReference("/home/a/Shots/Screenshot 1.png", std::string("\0bk", 3)),
        FileFingerprint{1234567, Date(734567890.123456789), std::numeric_limits<std::uint64_t>::max()},
        Text("caf\xC3\xA9.json"), Text("thumb/1.png"), CaptureSource::nativeWatcher, Date(734567999.5));
}

std::set<std::string> keysOf(const Json& object) {
    std::set<std::string> keys;
    for (const auto& [k, v] : object.items()) keys.insert(k);
    return keys;
}

// The bit pattern is a stricter test than ==, which would also accept -0.0 for 0.0.
std::uint64_t bits(Date d) { return std::bit_cast<std::uint64_t>(d.secondsSinceReferenceDate); }

TEST(CaptureRecord, RecordWithEveryOptionalAbsentWritesOnlyTheRequiredKeys) {
    const Json json = minimalRecord().toJson();
    // Absent values leave their keys out altogether instead of writing null.
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"id", "capturedAt", "original", "source"}));
    EXPECT_EQ(keysOf(json["original"]), std::set<std::string>{"path"});

    auto text = encodeRecord(minimalRecord());
    ASSERT_TRUE(text);
    // Keys are in alphabetical order, slashes are escaped, and a whole number of seconds is
    // written without a decimal point.
    EXPECT_EQ(*text, R"({"capturedAt":734567890,"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
                     R"("original":{"path":"\/home\/a\/Pictures\/Screenshot.png"},"source":"manualImport"})");
}

TEST(CaptureRecord, RoundTripsThroughJsonTextExactly) {
    for (const CaptureRecord& record : {minimalRecord(), fullRecord()}) {
        auto text = encodeRecord(record);
        ASSERT_TRUE(text);
        auto decoded = decodeJsonText<CaptureRecord>(*text);
        ASSERT_TRUE(decoded) << decoded.error().message();
        EXPECT_EQ(*decoded, record);
        EXPECT_EQ(bits(decoded->capturedAt()), bits(record.capturedAt()));
        // Only the full record has a fingerprint, so these checks are skipped for the minimal one.
        if (record.fingerprint()) {
            // This number is far above 2^53, up to where a double holds every integer, so reading
            // it through a double would round it.
            EXPECT_EQ(decoded->fingerprint()->fileNumber, std::numeric_limits<std::uint64_t>::max());
            EXPECT_EQ(bits(decoded->fingerprint()->contentModificationDate),
                      bits(record.fingerprint()->contentModificationDate));
            // The digits must appear in full: 2^64 - 1, with neither an exponent nor a minus sign.
            EXPECT_NE(text->find("\"fileNumber\":18446744073709551615"), std::string::npos) << *text;
        }
    }
}

TEST(FileFingerprint, WithoutFileNumberWritesTwoKeysAndReadsBackAbsent) {
    const FileFingerprint f{12, Date(1.5), std::nullopt};
    EXPECT_EQ(keysOf(f.toJson()), (std::set<std::string>{"fileSize", "contentModificationDate"}));
    // Decodes from the Json value directly, without going through text.
    auto back = decodeJson<FileFingerprint>(f.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fileNumber, std::nullopt);
    EXPECT_EQ(*back, f);
}

struct DecodeCase {
    const char* name;
    // Edits the JSON of the full record in place, before it is decoded.
    std::function<void(Json&)> change;
    bool succeeds;
};

TEST(CaptureRecord, DecodingAcceptsOrRejectsEachVariation) {
    // Null is refused for the required source but accepted for optional values. Numbers are not
    // converted from text, and integers may be written as 12.0 but not as 12.5. Names of sources
    // must match in letter case, whereas the id may be in lower case. Unknown keys do no harm.
    const std::vector<DecodeCase> cases = {
        {"source not a case name", [](Json& j) { j["source"] = "Native"; }, false},
        {"source in other letter case", [](Json& j) { j["source"] = "NativeWatcher"; }, false},
        {"source missing", [](Json& j) { j.erase("source"); }, false},
        {"source null", [](Json& j) { j["source"] = nullptr; }, false},
        {"fingerprint without fileSize", [](Json& j) { j["fingerprint"].erase("fileSize"); }, false},
        {"fileSize as text", [](Json& j) { j["fingerprint"]["fileSize"] = "12"; }, false},
        {"fileSize fractional", [](Json& j) { j["fingerprint"]["fileSize"] = 12.5; }, false},
        {"fileNumber negative", [](Json& j) { j["fingerprint"]["fileNumber"] = -1; }, false},
        {"id not a UUID", [](Json& j) { j["id"] = "not-a-uuid"; }, false},
        {"id missing", [](Json& j) { j.erase("id"); }, false},
        {"capturedAt as text", [](Json& j) { j["capturedAt"] = "734567890"; }, false},
        {"original missing", [](Json& j) { j.erase("original"); }, false},
        {"original path not text", [](Json& j) { j["original"]["path"] = 7; }, false},
        {"managedCopy bookmark not Base64", [](Json& j) { j["managedCopy"]["bookmarkData"] = "AB$="; }, false},
        {"thumbnailFileName not text", [](Json& j) { j["thumbnailFileName"] = 3; }, false},
        {"not an object", [](Json& j) { j = Json::array(); }, false},
        {"managedCopy null", [](Json& j) { j["managedCopy"] = nullptr; }, true},
        {"fileNumber null", [](Json& j) { j["fingerprint"]["fileNumber"] = nullptr; }, true},
        {"unknown key", [](Json& j) { j["colour"] = "blue"; }, true},
        {"id in lower case", [](Json& j) { j["id"] = "0f8fad5b-d9cb-469f-a165-70867728950e"; }, true},
        {"fileSize as integral float", [](Json& j) { j["fingerprint"]["fileSize"] = 12.0; }, true},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that one change can't affect the next.
        Json json = fullRecord().toJson();
        c.change(json);
        auto decoded = decodeJson<CaptureRecord>(json);
        EXPECT_EQ(decoded.hasValue(), c.succeeds) << c.name;
    }
}

TEST(CaptureRecord, DecodingTellsWhereTheFaultIs) {
    Json json = fullRecord().toJson();
    json["fingerprint"].erase("fileSize");
    auto decoded = decodeJson<CaptureRecord>(json);
    ASSERT_FALSE(decoded);
    // The path names the object that lacks the key, and the description names the key itself.
    EXPECT_EQ(decoded.error().path, "fingerprint");
    EXPECT_NE(decoded.error().description.find("\"fileSize\""), std::string::npos) << decoded.error().message();
}

TEST(CaptureRecord, NullAndUnknownKeysDecodeToAbsentAndAreNotWrittenBack) {
    Json json = fullRecord().toJson();
    json["managedCopy"] = nullptr;
    // A required value couldn't be null, but this one is optional, so null means absent.
    json["lastOpenedAt"] = nullptr;
    json["colour"] = "blue";
    auto decoded = decodeJson<CaptureRecord>(json);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->managedCopy(), std::nullopt);
    EXPECT_EQ(decoded->lastOpenedAt(), std::nullopt);
    // Writing the record again drops the unknown key and both nulls, so a file that is read and
    // saved loses them.
    const Json again = decoded->toJson();
    EXPECT_FALSE(again.contains("colour"));
    EXPECT_FALSE(again.contains("managedCopy"));
    EXPECT_FALSE(again.contains("lastOpenedAt"));
}

TEST(FileFingerprint, EqualityIsExactAndFileNumberPresenceCounts) {
    const FileFingerprint with42{10, Date(5.25), 42};
    const FileFingerprint without{10, Date(5.25), std::nullopt};
    // Not knowing the file number is different from knowing it; an absent number does not match
    // everything.
    EXPECT_NE(with42, without);
    EXPECT_EQ(with42, (FileFingerprint{10, Date(5.25), 42}));
    EXPECT_EQ(hashValue(with42), hashValue(FileFingerprint{10, Date(5.25), 42}));
    // nextafter gives the closest double above 5.25, so the dates are compared without any
    // tolerance.
    EXPECT_NE(with42, (FileFingerprint{10, Date(std::nextafter(5.25, 6.0)), 42}));
    EXPECT_NE(with42, (FileFingerprint{11, Date(5.25), 42}));
    EXPECT_NE(with42, (FileFingerprint{10, Date(5.25), 43}));
    // +0 and -0 are the same instant.
    EXPECT_EQ((FileFingerprint{1, Date(0.0), 1}), (FileFingerprint{1, Date(-0.0), 1}));
    // Since the two zeros are equal, their hashes must agree too, although their bits differ.
    EXPECT_EQ(hashValue(FileFingerprint{1, Date(0.0), 1}), hashValue(FileFingerprint{1, Date(-0.0), 1}));
}

TEST(CaptureRecord, EveryFieldTakesPartInEquality) {
    // Each function takes a copy of the full record and changes one field to a value that the
    // record does not already hold, so a field left out of the comparison shows up under its name.
    // The id and the date are changed by building a new record, the others through setters. The
    // new annotations name lacks just the accent, which is a real difference and not another
    // spelling.
    const std::vector<std::pair<const char*, std::function<CaptureRecord(CaptureRecord)>>> changes = {
        {"id", [](CaptureRecord r) {
             return CaptureRecord(Uuid::random(), r.capturedAt(), r.original(), r.managedCopy(), r.fingerprint(),
                                  r.annotationsFileName(), r.thumbnailFileName(), r.source(), r.lastOpenedAt());
         }},
        {"capturedAt", [](CaptureRecord r) {
             // Around 734567890 neighbouring doubles lie about 0.00000012 apart, so adding a
             // millionth of a second does change the value.
             return CaptureRecord(r.id(), r.capturedAt().addingSeconds(1e-6), r.original(), r.managedCopy(),
                                  r.fingerprint(), r.annotationsFileName(), r.thumbnailFileName(), r.source(),
                                  r.lastOpenedAt());
         }},
        {"original", [](CaptureRecord r) { r.setOriginal(StoredFileReference("/other.png")); return r; }},
        {"managedCopy", [](CaptureRecord r) { r.setManagedCopy(std::nullopt); return r; }},
        {"fingerprint", [](CaptureRecord r) { r.setFingerprint(FileFingerprint{1, Date(1), std::nullopt}); return r; }},
        {"annotationsFileName", [](CaptureRecord r) { r.setAnnotationsFileName(Text("cafe.json")); return r; }},
        {"thumbnailFileName", [](CaptureRecord r) { r.setThumbnailFileName(Text("thumb/2.png")); return r; }},
        {"source", [](CaptureRecord r) { r.setSource(CaptureSource::manualImport); return r; }},
        {"lastOpenedAt", [](CaptureRecord r) { r.setLastOpenedAt(std::nullopt); return r; }},
    };
    const CaptureRecord base = fullRecord();
    for (const auto& [field, change] : changes) EXPECT_NE(change(base), base) << field;
}

TEST(CaptureRecord, CanonicallyEquivalentTextsAreEqualAndHashAlike) {
    CaptureRecord precomposed = fullRecord();
    CaptureRecord decomposed = fullRecord();
    // The same letter as one code point and as "e" followed by a combining accent. The bytes
    // differ, so comparing or hashing them directly would tell the records apart.
    precomposed.setAnnotationsFileName(Text("caf\xC3\xA9.json"));
    decomposed.setAnnotationsFileName(Text("cafe\xCC\x81.json"));
    // The path is varied in the same way, while the bookmark stays the same on both sides.
    precomposed.setOriginal(StoredFileReference("/home/a/caf\xC3\xA9.png", "\x01"));
    decomposed.setOriginal(StoredFileReference("/home/a/cafe\xCC\x81.png", "\x01"));
    EXPECT_EQ(precomposed, decomposed);
    EXPECT_EQ(hashValue(precomposed), hashValue(decomposed));
    // std::hash is checked as well, because unordered containers use it by default.
    EXPECT_EQ(std::hash<CaptureRecord>{}(precomposed), std::hash<CaptureRecord>{}(decomposed));
}

TEST(CaptureSource, RawValuesAreExactAndCaseSensitive) {
    for (CaptureSource s : {CaptureSource::nativeWatcher, CaptureSource::manualImport}) {
        // Goes from the value to its text and back, and then the same way through JSON.
        EXPECT_EQ(captureSourceFromRawValue(rawValue(s)), s);
        auto back = decodeJson<CaptureSource>(captureSourceToJson(s));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, s);
    }
    EXPECT_EQ(rawValue(CaptureSource::nativeWatcher), "nativeWatcher");
    EXPECT_EQ(rawValue(CaptureSource::manualImport), "manualImport");
    // Neither an empty text, another letter case nor the beginning of a name is accepted.
    for (const char* bad : {"", "manualimport", "NativeWatcher", "native"})
        EXPECT_EQ(captureSourceFromRawValue(bad), std::nullopt) << bad;
    // A number is refused as well; a source has to be text.
    EXPECT_FALSE(decodeJson<CaptureSource>(Json(1)));
}

} // namespace
