#pragma once
// Where the system screenshot tool saves its files, read from its settings
// domain. Access goes through two small interfaces so that everything above
// them also runs over an in-memory store.

#include "Foundation/Expected.h"
#include "Preferences/DefaultsDomain.h"
#include "Preferences/ScreenshotSettingsBackup.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tavrelo {

/// The capture target of the screenshot tool.
class ScreenshotTarget {
public:
    struct Other {
        std::string text; ///< the stored text in lower case
        friend bool operator==(const Other&, const Other&) = default;
    };
    struct File {
        friend bool operator==(File, File) = default;
    };
    struct Clipboard {
        friend bool operator==(Clipboard, Clipboard) = default;
    };
    struct Preview {
        friend bool operator==(Preview, Preview) = default;
    };

    static ScreenshotTarget other(std::string lowerCasedText) { return ScreenshotTarget(Other{std::move(lowerCasedText)}); }
    static ScreenshotTarget file() { return ScreenshotTarget(File{}); }
    static ScreenshotTarget clipboard() { return ScreenshotTarget(Clipboard{}); }
    static ScreenshotTarget preview() { return ScreenshotTarget(Preview{}); }

    /// Absent, "" or "file" (any case) give file; "clipboard" and "preview" their
    /// cases; anything else other(lower-cased text). Never fails.
    static ScreenshotTarget fromRawValue(const std::optional<std::string>& raw);

    bool createsFile() const { return std::holds_alternative<File>(value_); }
    const std::variant<Other, File, Clipboard, Preview>& value() const { return value_; }

    friend bool operator==(const ScreenshotTarget&, const ScreenshotTarget&) = default;

private:
    explicit ScreenshotTarget(std::variant<Other, File, Clipboard, Preview> v) : value_(std::move(v)) {}
    std::variant<Other, File, Clipboard, Preview> value_;
};

struct ScreenshotLocation {
    std::string folder;      ///< standardised path
    bool isExplicit = false; ///< false when the desktop fallback was used
    ScreenshotTarget target = ScreenshotTarget::file();
    bool folderExists = false;

    friend bool operator==(const ScreenshotLocation&, const ScreenshotLocation&) = default;
};

class ScreenshotPreferencesReading {
public:
    virtual ~ScreenshotPreferencesReading() = default;
    /// The value if it is text; absent for no value or a value of another kind.
    virtual std::optional<std::string> string(const std::string& key) const = 0;
};

class ScreenshotPreferencesStoring : public ScreenshotPreferencesReading {
public:
    /// No value: absent. A number: non-zero is true. Text: true when its lower-case
    /// form is "1", "true" or "yes", else false. Anything else: absent.
    virtual std::optional<bool> boolean(const std::string& key) const = 0;
    /// An absent text removes the key. A failed write leaves the key as it was
    /// and says why (the settings file may not be writable).
    virtual Expected<void, DefaultsWriteError> set(const std::optional<std::string>& value,
                                                   const std::string& key) = 0;
    virtual Expected<void, DefaultsWriteError> set(bool value, const std::string& key) = 0;
    /// Keys with their new values, written in one go: a text or a Boolean is
    /// stored, absent removes the key.
    using Values = std::vector<std::pair<std::string, ScreenshotPreferenceValue>>;
    /// Stores all the values at once, so that a reader, or a crash at any
    /// moment, sees all of them or none; a failed write changes no key.
    virtual Expected<void, DefaultsWriteError> setAll(const Values& values) = 0;

    // What a screenshot tool's own settings can hold. Tavrelo's own store holds
    // every key and changes freely; a desktop's tool may lack a setting or keep
    // a fixed folder.

    /// Whether the tool keeps `key` at all. A key it lacks reads absent, and a
    /// write of it succeeds and changes nothing.
    virtual bool holdsKey(const std::string& key) const {
        (void)key;
        return true;
    }
    /// The tool saves to a fixed place: a write of the value it already has
    /// succeeds and changes nothing, any other write fails.
    virtual bool isReadOnly() const { return false; }
    /// The tool's name for the user ("Flameshot"); empty for Tavrelo's own store.
    virtual std::string toolName() const { return {}; }
    /// The entries of the tool's own file that stand behind the settings (a
    /// switch a "file" target turns on, the folder in the tool's own form).
    /// Readable and writable as keys of their own, with their stored text
    /// exactly, so that a backup holding them restores each line as it was.
    virtual std::vector<std::string> toolKeys() const { return {}; }
};

/// True only when the path exists and is a folder.
bool defaultDirectoryExists(const std::string& path);

class ScreenshotLocationResolver {
public:
    /// Newer systems keep the screenshot location under its own key. This
    /// port has no such system version, so it reads the classic key.
    static bool systemUsesSeparateScreenshotLocation() { return false; }
    static bool systemUsesSeparateScreenshotLocation(int osMajorVersion) { return osMajorVersion > 26; }

    ScreenshotLocationResolver(const ScreenshotPreferencesReading& preferences, std::string homeDirectory,
                               std::optional<std::string> desktopDirectory = std::nullopt,
                               std::function<bool(const std::string&)> directoryExists = defaultDirectoryExists,
                               bool separateScreenshotLocation = systemUsesSeparateScreenshotLocation());

    std::string effectiveLocationKey() const;
    ScreenshotLocation resolve() const;

    const std::string& homeDirectory() const { return homeDirectory_; }
    const std::string& desktopDirectory() const { return desktopDirectory_; }
    bool separateScreenshotLocation() const { return separateScreenshotLocation_; }

private:
    const ScreenshotPreferencesReading* preferences_;
    std::string homeDirectory_;
    std::string desktopDirectory_;
    std::function<bool(const std::string&)> directoryExists_;
    bool separateScreenshotLocation_;
};

} // namespace tavrelo
