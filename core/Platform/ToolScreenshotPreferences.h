#pragma once
// The screenshot settings of a desktop's screenshot tool, read from and
// written to the tool's own settings file (Flameshot, Spectacle,
// xfce4-screenshooter), or read from a tool that always saves to one folder
// (GNOME Shell's own UI).
//
// The five keys map onto the tool as follows:
// - "location", "location-screenshot": the tool's folder entry, in the tool's
//   own form ("file://" URLs are decoded on read and written as the tool
//   writes them);
// - "target", "target-screenshot": "file" when the tool saves without asking
//   (its switches for that are all on), "clipboard" where the tool has that
//   setting, absent otherwise; writing "file" turns the switches on, writing
//   nothing removes them;
// - "show-thumbnail": no tool holds it; it reads absent and writes change nothing.
// Besides, each entry the keys stand on is a key of its own (toolKeys(), e.g.
// "flameshot.ini:General/savePathFixed") holding the entry's stored text
// exactly, so a backup restores every line as it was.

#include "CaptureMonitor/ScreenshotLocation.h"
#include "Platform/OwnedConfigFile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrelo {

class ConfigFileLines;

/// How a program escapes the values of its settings file.
enum class ConfigDialect {
    qtIni,   ///< QSettings' INI of Qt 5: quotes, C escapes, "\x" + UTF-16 hex for non-ASCII
    kconfig, ///< KConfig: "\s", "\t", "\n", "\r", "\\", "\xHH"; "[$e]" entries expand $VARIABLES
    xfceRc,  ///< Xfce's rc files: the text as it is, "\n", "\t", "\r", "\\" escaped
};

/// The text of a stored value; nothing when it is no single text (a Qt list).
std::optional<std::string> decodeConfigText(ConfigDialect dialect, std::string_view raw, std::string_view markers);
/// The stored form of a text, as the program writes it.
std::string encodeConfigText(ConfigDialect dialect, std::string_view text, std::string_view markers);

/// Where a tool keeps what Tavrelo reads and changes.
struct ToolConfigLayout {
    struct Entry {
        std::string group; ///< "" for the lines before any group header
        std::string key;
    };
    struct Switch {
        Entry entry;
        std::string value; ///< the text that turns it on
    };
    enum class FolderForm {
        path,       ///< a plain path
        fileUrl,    ///< a file URL, percent-encoded where a URL must be, ending in "/"
        rawFileUrl, ///< "file://" and the path as it is
    };

    std::string toolName;
    std::string fileLabel; ///< the file's name, in the tool keys
    ConfigDialect dialect = ConfigDialect::qtIni;
    Entry folder;
    FolderForm folderForm = FolderForm::path;
    /// All on: the tool saves each screenshot into the folder without asking.
    std::vector<Switch> fileSwitches;
    /// On: the tool sends screenshots to the clipboard.
    std::optional<Switch> clipboardSwitch;
    /// The tool ignores a folder that does not exist, so one is made first.
    bool folderMustExist = false;
    /// The tool reads its file again before each capture (else at its start).
    bool readsChangesAtOnce = false;

    /// Flameshot 12: [General] savePath, savePathFixed, saveAfterCopy.
    static ToolConfigLayout flameshot();
    /// Spectacle 22.12: [Save] defaultSaveLocation, [General] autoSaveImage;
    /// from 24.02 on ([ImageSave] in the file) [ImageSave] imageSaveLocation.
    static ToolConfigLayout spectacle(bool imageSaveGroup);
    /// xfce4-screenshooter 1.10: screenshot_dir, action (1 save, 2 clipboard).
    static ToolConfigLayout xfceScreenshooter();
};

/// A tool's settings hold only texts, and every write is one setAll().
class ToolTextPreferences : public ScreenshotPreferencesStoring {
public:
    /// The text read as a Boolean ("1", "true", "yes" are true).
    std::optional<bool> boolean(const std::string& key) const final;
    Expected<void, DefaultsWriteError> set(const std::optional<std::string>& value, const std::string& key) final;
    Expected<void, DefaultsWriteError> set(bool value, const std::string& key) final;
};

class ToolScreenshotPreferences final : public ToolTextPreferences {
public:
    ToolScreenshotPreferences(ToolConfigLayout layout, OwnedConfigFile file);

    std::optional<std::string> string(const std::string& key) const override;
    /// Reads the file afresh, changes the lines of the keys in order (a later
    /// write of the same entry wins), and replaces the file once; a file that
    /// does not parse, or may not be touched, fails naming it and stays as it was.
    Expected<void, DefaultsWriteError> setAll(const Values& values) override;

    bool holdsKey(const std::string& key) const override;
    std::string toolName() const override { return layout_.toolName; }
    std::vector<std::string> toolKeys() const override;

    const ToolConfigLayout& layout() const { return layout_; }
    const std::string& filePath() const { return file_.path(); }

private:
    std::optional<ConfigFileLines> lines() const;
    std::optional<std::string> text(const ConfigFileLines& lines, const ToolConfigLayout::Entry& entry) const;
    std::optional<std::string> folder(const ConfigFileLines& lines) const;
    std::optional<std::string> target(const ConfigFileLines& lines) const;
    const ToolConfigLayout::Entry* toolEntry(const std::string& key) const;
    std::string encodedFolder(const ConfigFileLines& lines, const std::string& path) const;
    DefaultsWriteError cannotStore(const std::string& what) const;

    ToolConfigLayout layout_;
    OwnedConfigFile file_;
};

/// A tool that always saves into one folder and has nothing to set (GNOME
/// Shell's own UI). The folder reads as set; the target is "file", or
/// "clipboard" when `clipboardOnly` says saving to disk is locked down.
class FixedFolderScreenshotPreferences final : public ToolTextPreferences {
public:
    FixedFolderScreenshotPreferences(std::string toolName, std::string folder, std::function<bool()> clipboardOnly);

    std::optional<std::string> string(const std::string& key) const override;
    /// Succeeds, changing nothing, when every value is what the tool has; else fails.
    Expected<void, DefaultsWriteError> setAll(const Values& values) override;

    bool holdsKey(const std::string& key) const override;
    bool isReadOnly() const override { return true; }
    std::string toolName() const override { return toolName_; }

private:
    std::string toolName_;
    std::string folder_;
    std::function<bool()> clipboardOnly_;
};

} // namespace tavrelo
