/*
 * Follows preferences from the in-memory defaults domain through the store up to the model. The
 * store turns a record into data bytes under one key and back, normalising it in both directions
 * and putting bytes it cannot read under a second key. The model holds the current record, saves
 * on update and signals only real changes. The tests keep hold of the same domain that the store
 * uses, so they can inspect its contents, count its writes and make them fail.
 */
#include "Preferences/PreferencesModel.h"
#include "Preferences/PreferencesStore.h"

#include "Platform/MemoryDefaultsDomain.h"
#include "support/LogCapture.h"

#include "DefaultRecord.h"
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrelo;

namespace {

// Compared as a whole with the logged text, so rewording the store's message means changing it
// here too.
const std::string kUnreadableMessage = "Preferences unreadable; using defaults and keeping a backup";

// Without a value the key is missing altogether, which is the state of a first start. The shared
// pointer lets a test look into the domain after the store has worked on it.
std::shared_ptr<MemoryDefaultsDomain> domainWith(std::optional<DefaultsValue> stored) {
    DefaultsDomain::Dictionary initial;
    if (stored) initial.emplace(UserDefaultsPreferencesStore::storageKey, *stored);
    return std::make_shared<MemoryDefaultsDomain>(initial);
}

// Separates three outcomes of a load. Data that does not decode to an object gives defaults, a
// backup and one warning. A value of another kind, or none at all, gives defaults silently. A
// readable record with a bad value loses only that value, with a warning for it and no backup.
TEST(UserDefaultsPreferencesStore, LoadFallsBackToDefaultsAndKeepsUnreadableBytes) {
    AppPreferences hiddenEverywhere;
    hiddenEverywhere.showInDock = false;
    hiddenEverywhere.showMenuBarIcon = false;
    // What a load must make of a stored record with both icons off: the menu-bar icon comes back,
    // so the app can still be reached.
    AppPreferences shownInMenuBar = hiddenEverywhere;
    shownInMenuBar.showMenuBarIcon = true;

    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        AppPreferences expected;
        std::optional<std::string> backup; ///< bytes expected under the backup key
        std::vector<std::string> warnings = {}; ///< of a read without a backup
    };
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, AppPreferences{}, std::nullopt},
        {"not JSON", DefaultsValue::fromData("{not json"), AppPreferences{}, std::string("{not json")},
        {"JSON array", DefaultsValue::fromData("[1]"), AppPreferences{}, std::string("[1]")},
        {"a string, not data", DefaultsValue::fromString(test::kDefaultPreferencesRecord), AppPreferences{},
         std::nullopt},
        {"an integer", DefaultsValue::fromInteger(2), AppPreferences{}, std::nullopt},
        {"neither icon", DefaultsValue::fromData(*encodeRecord(hiddenEverywhere)), shownInMenuBar, std::nullopt},
        {"one bad value", DefaultsValue::fromData(R"({"recentTabLimit":"ten"})"), AppPreferences{}, std::nullopt,
         {R"(Preference "recentTabLimit" unusable (found the string "ten"); using its default)"}},
    };
    for (const auto& c : cases) {
        auto domain = domainWith(c.stored);
        test::LogCapture log;
        UserDefaultsPreferencesStore store(domain);
        EXPECT_EQ(store.load(), c.expected) << c.name;
        // Read after the load, since loading is what writes the backup.
        const auto backup = domain->value(UserDefaultsPreferencesStore::corruptBackupKey);
        if (c.backup) {
            ASSERT_TRUE(backup.has_value()) << c.name;
            ASSERT_NE(backup->asData(), nullptr) << c.name;
            EXPECT_EQ(*backup->asData(), *c.backup) << c.name;
            EXPECT_EQ(log.messages("preferences"), std::vector<std::string>{kUnreadableMessage}) << c.name;
            // The backup is a copy, not a move: the unreadable value must still lie under its own
            // key.
            EXPECT_EQ(domain->value(UserDefaultsPreferencesStore::storageKey), c.stored) << c.name << ": kept";
        } else {
            EXPECT_FALSE(backup.has_value()) << c.name;
            EXPECT_EQ(log.messages("preferences"), c.warnings) << c.name;
            // Counting all captured lines as well catches a message logged under some other
            // category.
            EXPECT_EQ(log.lines().size(), c.warnings.size()) << c.name;
            // A load that needs no backup writes nothing, not even when normalising changed the
            // record, as in "neither icon".
            EXPECT_EQ(domain->writeCount(), 0) << c.name;
        }
    }
}

// Saves twice into one domain: first the defaults, compared byte for byte, then a record that has
// to be normalised on its way out.
TEST(UserDefaultsPreferencesStore, SavesTheNormalisedRecordAsSortedDataBytes) {
    auto domain = domainWith(std::nullopt);
    UserDefaultsPreferencesStore store(domain);
    ASSERT_TRUE(store.save(AppPreferences{}));
    auto stored = domain->value(UserDefaultsPreferencesStore::storageKey);
    ASSERT_TRUE(stored && stored->asData());
    EXPECT_EQ(*stored->asData(), test::kDefaultPreferencesRecord);

    AppPreferences p;
    p.showInDock = false;
    p.showMenuBarIcon = false;
    p.destinationFolder = StoredFileReference("/home/ada/Shots");
    ASSERT_TRUE(store.save(p));
    const std::string saved = *domain->value(UserDefaultsPreferencesStore::storageKey)->asData();
    // Both icons were off in p, so true here shows that the stored bytes are already normalised
    // and not just corrected on the next load.
    EXPECT_NE(saved.find(R"("showMenuBarIcon":true)"), std::string::npos);
    // Slashes are written in escaped form, and the folder has no bookmarkData key because none was
    // given.
    EXPECT_NE(saved.find(R"("destinationFolder":{"path":"\/home\/ada\/Shots"})"), std::string::npos);
    EXPECT_EQ(store.load(), p.normalized());
}

// A save can fail in two places, and the error's variant tells them apart: the domain refuses the
// write, or the record cannot be encoded in the first place.
TEST(UserDefaultsPreferencesStore, ReportsWhatTheDefaultsLayerCouldNotWrite) {
    auto domain = domainWith(std::nullopt);
    const DefaultsWriteError failure{DefaultsWriteError::Cause::notWritable, ENOSPC, "preferences"};
    domain->setWriteFailure(failure);
    UserDefaultsPreferencesStore store(domain);
    auto result = store.save(AppPreferences{});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().cause, (std::variant<EncodingError, DefaultsWriteError>(failure)));
    // The wrapper adds nothing of its own: the text is that of the underlying error.
    EXPECT_EQ(result.error().message(), failure.message());

    // Writing works again from here, so the second failure can come only from encoding.
    domain->setWriteFailure(std::nullopt);
    AppPreferences p;
    // The byte 0xff never occurs in valid UTF-8, so this path has no JSON form.
    p.destinationFolder = StoredFileReference(std::string("/bad\xff"));
    auto encoding = store.save(p);
    ASSERT_FALSE(encoding);
    ASSERT_TRUE(std::holds_alternative<EncodingError>(encoding.error().cause));
    EXPECT_EQ(encoding.error().message(), std::get<EncodingError>(encoding.error().cause).description);
    // Covers both attempts: neither the refused write nor the record that failed to encode may
    // count as written.
    EXPECT_EQ(domain->writeCount(), 0);
}

// The order of the members matters: the store is built from the domain, which must therefore be
// declared, and so initialised, first.
struct ModelFixture {
    std::shared_ptr<MemoryDefaultsDomain> domain = domainWith(std::nullopt);
    std::shared_ptr<UserDefaultsPreferencesStore> store = std::make_shared<UserDefaultsPreferencesStore>(domain);
};

TEST(PreferencesModel, StartsFromTheStoreWithoutWritingOrNotifying) {
    ModelFixture f;
    PreferencesModel model(f.store);
    EXPECT_EQ(model.preferences(), AppPreferences{});
    EXPECT_FALSE(model.lastSaveError().has_value());
    EXPECT_EQ(f.domain->writeCount(), 0);
}

// A change is judged by comparing normalised records, not by whether the callback assigned
// something. Of the four updates only the third, which turns the Dock icon off, counts.
TEST(PreferencesModel, UpdateThatChangesNothingNeitherNotifiesNorSaves) {
    ModelFixture f;
    PreferencesModel model(f.store);
    QSignalSpy spy(&model, &PreferencesModel::preferencesChanged);
    model.update([](AppPreferences&) {});
    model.update([](AppPreferences& p) { p.showInDock = true; });
    // Dock off with the menu-bar icon already on, then asking for the icon
    // off again: normalised back to what is stored.
    model.update([](AppPreferences& p) { p.showInDock = false; });
    ASSERT_EQ(spy.count(), 1);
    ASSERT_EQ(f.domain->writeCount(), 1);
    // This asks for both icons off. Normalising turns the menu-bar icon on again, which gives the
    // current record, so both counts stay at 1.
    model.update([](AppPreferences& p) { p.showMenuBarIcon = false; });
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(f.domain->writeCount(), 1);
}

// Three fields change inside one callback, and that makes one signal, because the comparison is
// made once for the whole record.
TEST(PreferencesModel, UpdatePublishesAndStoresTheNormalisedRecord) {
    ModelFixture f;
    PreferencesModel model(f.store);
    QSignalSpy spy(&model, &PreferencesModel::preferencesChanged);
    model.update([](AppPreferences& p) {
        p.showInDock = false;
        p.showMenuBarIcon = false;
        p.recentTabLimit = RecentTabLimit::fifteen;
    });
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(model.preferences().showMenuBarIcon);
    EXPECT_EQ(model.preferences().recentTabLimit, RecentTabLimit::fifteen);
    EXPECT_EQ(f.store->load(), model.preferences());
}

// A failed save does not undo the change in memory. The error text is a state of its own with its
// own signal, which fires when the text appears or goes away, not on each failed attempt.
TEST(PreferencesModel, FailedSaveIsShownAndLoggedThenClearedByTheNextSuccess) {
    ModelFixture f;
    PreferencesModel model(f.store);
    QSignalSpy changes(&model, &PreferencesModel::preferencesChanged);
    QSignalSpy errors(&model, &PreferencesModel::lastSaveErrorChanged);
    const DefaultsWriteError failure{DefaultsWriteError::Cause::notWritable, EROFS, "preferences"};
    f.domain->setWriteFailure(failure);
    test::LogCapture log;

    model.update([](AppPreferences& p) { p.watchingEnabled = true; });
    EXPECT_TRUE(model.preferences().watchingEnabled) << "kept, not rolled back";
    EXPECT_EQ(model.lastSaveError(), std::optional<std::string>(failure.message()));
    EXPECT_EQ(log.messages("preferences"),
              std::vector<std::string>{"Saving preferences failed: " + failure.message()});
    model.update([](AppPreferences& p) { p.copyOriginalToClipboard = true; });
    EXPECT_EQ(errors.count(), 1) << "the same text again is no change";

    f.domain->setWriteFailure(std::nullopt);
    model.update([](AppPreferences& p) { p.autoSaveEditedImage = true; });
    EXPECT_FALSE(model.lastSaveError().has_value());
    EXPECT_EQ(errors.count(), 2);
    // The two updates whose save failed count here too: listeners hear of a change whether or not
    // it reached the store.
    EXPECT_EQ(changes.count(), 3);
    // The whole record is saved each time, so this one success also stores the two changes that
    // failed before.
    EXPECT_EQ(f.store->load(), model.preferences());
    // A later success with no error to clear says nothing.
    model.update([](AppPreferences& p) { p.openAtLogin = true; });
    EXPECT_EQ(errors.count(), 2);
}

// The direct setter is the bare path: it compares and signals, but neither normalises nor saves.
// That is why both icons can end up off here, which update() would not allow.
TEST(PreferencesModel, SettingPreferencesDirectlyNotifiesOnChangeOnlyAndDoesNotSave) {
    ModelFixture f;
    PreferencesModel model(f.store);
    QSignalSpy spy(&model, &PreferencesModel::preferencesChanged);
    AppPreferences p;
    model.setPreferences(p);
    EXPECT_EQ(spy.count(), 0);
    p.showInDock = false;
    p.showMenuBarIcon = false;
    model.setPreferences(p);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(model.preferences().showMenuBarIcon) << "not normalised";
    EXPECT_EQ(f.domain->writeCount(), 0);
}

} // namespace
