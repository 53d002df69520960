// tavctl login-item: the XDG autostart entry through the login item model.
#include "Command.h"

#include "Composition/CoreServices.h"
#include "System/LoginItemModel.h"

#include <cstdio>

namespace {
namespace login_item_command {

// These words are the command's output, so scripts may depend on them.
const char* statusName(tavrelo::LoginItemStatus status) {
    switch (status) {
    case tavrelo::LoginItemStatus::enabled: return "enabled";
    case tavrelo::LoginItemStatus::disabled: return "disabled";
    case tavrelo::LoginItemStatus::requiresApproval: return "requiresApproval";
    case tavrelo::LoginItemStatus::unavailable: return "unavailable";
    }
    // Only a value outside the enumeration gets here; the function still has to return a text.
    return "unavailable";
}

int run(const tavctl::Args& args) {
    if (args.size() != 1) return tavctl::usageError("login-item takes one of status, enable, disable");
    tavrelo::LoginItemModel model(tavrelo::CoreServices().loginItems());
    const std::string& verb = args[0];
    if (verb == "status") {
        std::printf("%s\n", statusName(model.status()));
        return 0;
    }
    if (verb != "enable" && verb != "disable") return tavctl::usageError("unknown login-item command: " + verb);
    // The verb is known to be one of the two by now, so anything but "enable" means disable.
    // Failure is not returned but read from the model's last error afterwards, and gives exit code
    // 1; a wrong verb gives 2.
    model.setEnabled(verb == "enable");
    if (model.lastErrorDescription()) {
        std::fprintf(stderr, "tavctl: %s\n", model.lastErrorDescription()->c_str());
        return 1;
    }
    return 0;
}

const tavctl::Register
    registration("login-item", "  login-item status|enable|disable   the autostart entry under $XDG_CONFIG_HOME", run);

} // namespace login_item_command
} // namespace
