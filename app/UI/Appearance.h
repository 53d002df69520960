#pragma once
// The application-wide appearance choice: follow the desktop, always light,
// always dark. Stored as its raw value under "tavrelo.appearance" in the
// standard defaults domain.

#include "Models/PreferenceEnums.h"
#include "UI/Theme.h"

#include <QObject>

namespace tavrelo {
class DefaultsDomain;
}

namespace tavrelo::app {

enum class AppAppearance { system, light, dark };

class DesktopSettings;

class Appearance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* defaultsKey = "tavrelo.appearance";

    /// `desktop` may be null: "system" is then light.
    Appearance(DefaultsDomain& defaults, DesktopSettings* desktop, QObject* parent = nullptr);

    /// The stored choice: exactly "light" or "dark", anything else (absent,
    /// "system", another spelling, not a string) is `system`.
    static AppAppearance current(const DefaultsDomain& defaults);

    /// Stores the raw value (every time, "system" included) and applies the
    /// scheme it stands for to the whole application.
    void apply(AppAppearance choice);

    AppAppearance choice() const { return choice_; }
    ColorScheme scheme() const { return Theme::currentScheme(); }

Q_SIGNALS:
    /// The resolved scheme changed (not merely the choice).
    void schemeChanged();

private:
    void applyScheme();

    DefaultsDomain& defaults_;
    DesktopSettings* desktop_;
    AppAppearance choice_ = AppAppearance::system;
};

} // namespace tavrelo::app

namespace tavrelo {
template <> struct RawValues<app::AppAppearance> {
    static constexpr std::array<std::pair<app::AppAppearance, std::string_view>, 3> cases{{
        {app::AppAppearance::system, "system"},
        {app::AppAppearance::light, "light"},
        {app::AppAppearance::dark, "dark"},
    }};
};
} // namespace tavrelo
