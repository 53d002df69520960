// tavctl defaults: the keys of a defaults domain as Tavrelo stores them, for
// scripts that check what the application wrote (the watch checkpoint, the
// preferences record).
#include "Command.h"

#include "Composition/CoreServices.h"
#include "Foundation/Json.h"
#include "Logging/Log.h"

#include <cstdio>

namespace tavctl {

int dumpDomain(tavrelo::DefaultsDomain& domain) {
    domain.synchronize();
    tavrelo::Json all = tavrelo::Json::object();
    for (const auto& [key, value] : domain.allValues()) all[key] = value.toJson();
    auto text = tavrelo::encodeJson(all);
    if (!text) {
        std::fprintf(stderr, "tavctl: %s\n", text.error().description.c_str());
        return 1;
    }
    std::printf("%s\n", text->c_str());
    std::fflush(stdout);
    return 0;
}

} // namespace tavctl

namespace {
namespace defaults_command {

const char* const usage = "usage: tavctl defaults dump [DOMAIN]";

int run(const tavctl::Args& args) {
    if (args.empty() || args[0] != "dump" || args.size() > 2) return tavctl::usageError(usage);
    const std::string domain = args.size() == 2 ? args[1] : std::string(tavrelo::Log::subsystem);
    const auto defaults = tavrelo::CoreServices().defaultsDomain(domain);
    if (!defaults) {
        std::fprintf(stderr, "tavctl: not a domain name, or no home folder: %s\n", domain.c_str());
        return 1;
    }
    return tavctl::dumpDomain(*defaults);
}

const tavctl::Register registration(
    "defaults",
    "  defaults dump [DOMAIN]             every key of a defaults domain (default: the application's)\n"
    "                                     with its kind and value, keys sorted, as one JSON line",
    run);

} // namespace defaults_command
} // namespace
