#pragma once
// tavctl command groups register themselves by name; main() dispatches on the
// first argument. Each group lives in its own file.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tavrelo {
class DefaultsDomain;
}

namespace tavctl {

using Args = std::vector<std::string>;
/// Returns the process exit code.
using Handler = std::function<int(const Args& args)>;

struct Group {
    std::string usage; ///< one or more lines for the overall help
    Handler run;
};

std::map<std::string, Group>& registry();

struct Register {
    Register(const std::string& name, std::string usage, Handler run) {
        registry()[name] = Group{std::move(usage), std::move(run)};
    }
};

/// Prints to stderr and returns 2.
int usageError(const std::string& message);

/// Prints one JSON value as a line of its own on stdout and flushes, so a
/// script reading the stream sees each event as it happens. A value that
/// cannot be encoded is reported on stderr instead.
void printJsonLine(const nlohmann::json& value);

/// Every key of the domain with its kind and value ({"t": kind, "v": value}),
/// keys sorted, as one JSON line; reloads the domain first. Returns the exit code.
int dumpDomain(tavrelo::DefaultsDomain& domain);

} // namespace tavctl
