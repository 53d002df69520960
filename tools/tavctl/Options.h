#pragma once
// "--name VALUE" options and "--flag" switches of a tavctl command, each
// allowed at most once, in any order.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavctl {

struct Options {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    std::optional<std::string> value(const std::string& name) const {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool has(const std::string& flag) const { return flags.count(flag) > 0; }
};

/// Reads `args` (names given without "--"); on a mistake, `error` says what it
/// was and nothing is returned.
inline std::optional<Options> parseOptions(const std::vector<std::string>& args,
                                           const std::set<std::string>& valueNames,
                                           const std::set<std::string>& flagNames, std::string& error) {
    Options options;
    auto fail = [&](std::string what) -> std::optional<Options> {
        error = std::move(what);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string name = arg.rfind("--", 0) == 0 ? arg.substr(2) : std::string();
        if (flagNames.count(name)) {
            if (!options.flags.insert(name).second) return fail("--" + name + " given twice");
        } else if (valueNames.count(name)) {
            if (i + 1 >= args.size()) return fail("--" + name + " needs a value");
            if (!options.values.emplace(name, args[++i]).second) return fail("--" + name + " given twice");
        } else {
            return fail("unexpected argument: " + arg);
        }
    }
    return options;
}

} // namespace tavctl
