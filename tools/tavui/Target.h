#pragma once
// tavui's targets: a window or view in one named state, built with fixture
// data and fakes. Names are lower-case, dot-separated area, view and state
// ("kit", "editor.window", "canvas.shapes.zoom400"). Each area registers its
// targets in a file of its own.

#include "UI/Theme.h"

#include <QJsonObject>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tavui {

struct ShotContext {
    tavrelo::app::ColorScheme scheme = tavrelo::app::ColorScheme::light;
    std::optional<QString> fixtureDir; ///< --fixture
    std::optional<QSize> size;         ///< --size
};

struct Target {
    QString description;
    /// Builds the widget in its state; it is shown (offscreen) before it is grabbed.
    std::function<std::unique_ptr<QWidget>(const ShotContext&)> build;
    /// Runs after the widget is shown and laid out (synthetic hover and the like).
    std::function<void(QWidget&)> prepare;
    /// What is grabbed (offscreen): the built widget unless this names
    /// another, such as a dialog the widget opened.
    std::function<QWidget*(QWidget&)> subject;
    /// What the shot shows, as one JSON object (--describe); positions in screen pixels.
    std::function<QJsonObject(QWidget&)> describe;
};

std::map<std::string, Target>& registry();

struct Register {
    Register(const std::string& name, Target target) { registry()[name] = std::move(target); }
};

/// Targets that `tavui show` keeps open on the real platform: each prints a
/// ready line, runs the event loop until its last window closes, and returns
/// the exit code.
std::map<std::string, std::function<int(const ShotContext&)>>& liveTargets();

struct RegisterLive {
    RegisterLive(const std::string& name, std::function<int(const ShotContext&)> run) {
        liveTargets()[name] = std::move(run);
    }
};

/// Prints one compact JSON line on stdout and flushes it.
void printJsonLine(const QJsonObject& object);

} // namespace tavui
