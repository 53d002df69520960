// tavctl: a developer tool (not for users) that drives the core services for
// end-to-end checks and benchmarks.
#include "Command.h"

#include "Foundation/Json.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace tavctl {

std::map<std::string, Group>& registry() {
    static std::map<std::string, Group> groups;
    return groups;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "tavctl: %s\n", message.c_str());
    return 2;
}

void printJsonLine(const nlohmann::json& value) {
    const auto line = tavrelo::encodeJson(value, {.escapeSlashes = false});
    if (line)
        std::printf("%s\n", line->c_str());
    else
        std::fprintf(stderr, "tavctl: event not printable: %s\n", line.error().description.c_str());
    std::fflush(stdout);
}

} // namespace tavctl

static void printUsage() {
    std::fprintf(stderr, "usage: tavctl <command> ...\n");
    for (const auto& [name, group] : tavctl::registry()) std::fprintf(stderr, "%s\n", group.usage.c_str());
}

int main(int argc, char** argv) {
    setenv("OMP_THREAD_LIMIT", "1", 0);
    // Fonts and painting need a GUI application; tavctl never shows a window.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        printUsage();
        return 2;
    }
    auto it = tavctl::registry().find(argv[1]);
    if (it == tavctl::registry().end()) {
        printUsage();
        return 2;
    }
    tavctl::Args args(argv + 2, argv + argc);
    return it->second.run(args);
}
