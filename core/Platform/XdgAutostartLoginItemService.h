#pragma once
// The login item on Linux: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<application id>.desktop, which desktop sessions
// start at login. There is no approval step here, so this service never
// reports `requiresApproval`.

#include "System/LoginItemService.h"

#include <memory>
#include <string>
#include <string_view>

namespace tavrelo {

class XdgAutostartLoginItemService : public LoginItemService {
public:
    /// `autostartFolder` is the session's autostart folder; `executable` the
    /// absolute path the entry starts.
    XdgAutostartLoginItemService(std::string autostartFolder, std::string executable);

    /// The user's autostart folder (under QStandardPaths' generic config
    /// location, which honours XDG_CONFIG_HOME) and the running binary.
    static std::shared_ptr<XdgAutostartLoginItemService> forCurrentUser();
    /// The user's autostart folder that forCurrentUser() writes into.
    static std::string userAutostartFolder();

    /// enabled: the entry exists, is a desktop entry, and is neither hidden nor
    /// switched off; disabled: no entry, or one that is hidden or switched off;
    /// unavailable: the autostart folder or the entry cannot be read.
    LoginItemStatus status() override;
    /// Writes the entry atomically, creating the autostart folder when needed.
    Expected<void, LoginItemError> registerItem() override;
    /// Removes the entry; no entry is success.
    Expected<void, LoginItemError> unregisterItem() override;

    const std::string& entryPath() const { return entryPath_; }

    /// The entry's text for `executable`.
    static std::string desktopEntry(std::string_view executable);
    /// `executable` as one Exec argument: in double quotes with `"`, `` ` ``, `$`
    /// and `\` backslash-escaped, `%` doubled, then escaped as a desktop-entry
    /// string value (so a backslash ends up as four).
    static std::string execArgument(std::string_view executable);

private:
    std::string folder_;
    std::string entryPath_;
    std::string executable_;
};

} // namespace tavrelo
