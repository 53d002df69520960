#!/usr/bin/env bash
# What a screen reader gets from the real tavrelo, over AT-SPI on a private
# session bus (the accessibility bus is started from it on demand):
#  1. the onboarding window at a first launch, its first two steps;
#  2. the editor on two captures: a frame holding a page tab list of two page
#     tabs (one selected), each with its close button as its one child, and a
#     canvas described by the capture's name, size and annotation count;
#  3. "Redact Sensitive Data" pressed through AT-SPI: the notice reaches the
#     bus as a notification named with its text that turns showing (and not
#     showing after its lifetime), and the canvas counts the redaction box;
#  4. one Tab cycle through the editor reaches every enabled control shown and
#     follows the screen;
#  5. "Convert Images" (Ctrl+Alt+C) and every page of Settings (Ctrl+,).
# Each window's tree (role, name, states) is dumped; an interactive object
# shown without a name fails the check. The dumps are kept in the build
# folder, under accessibility/.
# Usage: accessibility.sh <build folder>
set -u
source "$(dirname "$0")/support/app_session.bash" "${1:-}"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# pyatspi is Debian's (python3-pyatspi), for the system's Python.
atspi() { /usr/bin/python3 "$support/atspi.py" "$@"; }
out="$build/accessibility"
rm -rf "$out" && mkdir -p "$out"

/usr/bin/python3 "$support/atspi.py" listen "$work/events.jsonl" 2>"$work/listen.err" &
pids+=("$!")
wait_for 10 logged "$work/events.jsonl" '"listening"' || { fail "no AT-SPI listener: $(cat "$work/listen.err")"; exit 1; }
# The events from line N on, and the number of lines so far.
events_from() { tail -n "+$1" "$work/events.jsonl"; }
event_mark() { echo $(($(wc -l <"$work/events.jsonl") + 1)); }
window_shown() { atspi wait Tavrelo "$1" 1; }

# check_window TITLE FILE: the shown window's tree into FILE; every interactive
# object shown has a name.
check_window() {
    if atspi check Tavrelo "$1" >"$out/$2" 2>"$work/check.err"; then
        pass "$1 ($2): every control shown has a name ($(grep -c '"showing"' "$out/$2") objects shown)"
    else
        fail "$1 ($2): $(cat "$work/check.err")"
    fi
}

# 1. Onboarding, at the first launch.
start_tavrelo first.log
if wait_for 20 window_shown "Welcome to Tavrelo"; then
    check_window "Welcome to Tavrelo" onboarding-welcome.jsonl
    [ "$(head -1 "$out/onboarding-welcome.jsonl" | jq -r .role)" = frame ] && pass "onboarding: a frame" ||
        fail "onboarding: the window is a $(head -1 "$out/onboarding-welcome.jsonl" | jq -r .role)"
    onboarding=$(xdotool search --onlyvisible --name "^Welcome to Tavrelo\$" | head -1)
    before=$(md5sum <"$out/onboarding-welcome.jsonl")
    xdotool windowfocus --sync "$onboarding" key Return
    next_step() { atspi dump Tavrelo "Welcome to Tavrelo" >"$work/step.jsonl" 2>/dev/null &&
        [ "$(md5sum <"$work/step.jsonl")" != "$before" ]; }
    wait_for 5 next_step || fail "onboarding: Return did not move on"
    check_window "Welcome to Tavrelo" onboarding-step2.jsonl
else
    fail "no onboarding window on the bus"
    cat "$work/first.log"
fi
stop_tavrelo

# 2. The editor on two captures.
set_capture_action openEditor
python3 "$support/make_png.py" "$work/first.png" 640 400
vips text "$work/mask.v" "jane.doe@example.com" --font "DejaVu Sans 124" --dpi 72 &&
    vips invert "$work/mask.v" "$work/ink.v" &&
    vips embed "$work/ink.v" "$work/line.v" 40 60 1600 300 --extend background --background 255 &&
    vips colourspace "$work/line.v" "$work/mail.png" srgb || { fail "could not draw the capture"; exit 1; }
start_tavrelo second.log
wait_for 20 logged "$work/second.log" "Intake started" || { fail "no 'Intake started'"; cat "$work/second.log"; exit 1; }
mv "$work/first.png" "$shots/first.png"
recorded() { [ "$("$tavctl" history -f "$XDG_DATA_HOME/Tavrelo/history.json" count 2>/dev/null)" = "$1" ]; }
wait_for 20 recorded 1 || fail "the first capture was not recorded"
mv "$work/mail.png" "$shots/mail.png"
wait_for 20 recorded 2 || fail "the second capture was not recorded"
editor="Tavrelo Editor"
# The editor on its two tabs, the second selected and shown.
two_tabs_shown() {
    atspi dump Tavrelo "$editor" >"$work/editor.jsonl" 2>/dev/null &&
        atspi editor "$work/editor.jsonl" "mail, 1600 × 300, 0 annotations" 2 2>/dev/null
}
wait_for 20 two_tabs_shown || true
check_window "$editor" editor.jsonl
if atspi editor "$out/editor.jsonl" "mail, 1600 × 300, 0 annotations" 2 2>"$work/editor.err"; then
    pass "editor: a frame; a page tab list of 2 page tabs, each holding its close button; the canvas described"
else
    fail "editor: $(cat "$work/editor.err")"
fi

# 3. The notice, from a redaction pressed through AT-SPI.
mark=$(event_mark)
atspi press Tavrelo "$editor" "Redact Sensitive Data" || fail "could not press Redact Sensitive Data"
announced() {
    events_from "$mark" | jq -se 'any(.[]; .type == "object:state-changed:showing" and .detail1 == 1
        and .role == "notification" and (.name // "" | startswith("Redacted 1 email")))' >/dev/null 2>&1
}
if wait_for 30 announced; then
    pass "the notice reaches the bus: $(events_from "$mark" |
        jq -c 'select(.role == "notification") | [.type, .detail1, .name]' | tr '\n' ' ')"
else
    fail "no notification turned showing; the bus got: $(events_from "$mark" | head -20)"
fi
counted() {
    atspi dump Tavrelo "$editor" >"$work/after.jsonl" 2>/dev/null &&
        jq -se 'any(.[]; .role == "canvas" and .description == "mail, 1600 × 300, 1 annotation")' \
            "$work/after.jsonl" >/dev/null
}
wait_for 10 counted && pass "the canvas counts the redaction box" ||
    fail "canvas after the redaction: $(jq -c 'select(.role == "canvas") | .description' "$work/after.jsonl")"
# The notice's own tree has names too (it is gone after its lifetime).
check_window "$editor" editor-notice.jsonl

# The notice goes after its lifetime (6 s), and says so.
notice_gone() {
    events_from "$mark" | jq -se 'any(.[]; .type == "object:state-changed:showing" and .detail1 == 0
        and .role == "notification")' >/dev/null 2>&1
}
wait_for 10 notice_gone && pass "the notice turns not showing after its lifetime" || fail "the notice stays"

# 4. One Tab cycle through the editor, as it is now.
atspi dump Tavrelo "$editor" >"$work/after.jsonl"
stops=$(jq -s '[.[] | select((.states | index("focusable")) and (.states | index("enabled"))
    and (.states | index("showing")))] | length' "$work/after.jsonl")
xdotool windowfocus --sync "$(editor_window)"
mark=$(event_mark)
focus_events() { events_from "$mark" | grep -c '"object:state-changed:focused", "detail1": 1'; }
keys=()
for _ in $(seq $((2 * stops + 4))); do keys+=(Tab); done
xdotool key --delay 40 "${keys[@]}"
cycled() { [ "$(focus_events)" -ge $((2 * stops)) ]; }
wait_for 10 cycled || true
events_from "$mark" >"$out/tab-cycle-events.jsonl"
if atspi cycle "$work/after.jsonl" "$out/tab-cycle-events.jsonl" >"$work/cycle.out" 2>"$work/cycle.err"; then
    pass "$(cat "$work/cycle.out")"
else
    fail "Tab cycle: $(cat "$work/cycle.out" "$work/cycle.err")"
fi

# 5. The converter and the settings.
xdotool windowfocus --sync "$(editor_window)" key ctrl+alt+c
if wait_for 10 window_shown "Convert Images"; then
    check_window "Convert Images" converter.jsonl
    [ "$(head -1 "$out/converter.jsonl" | jq -r .role)" = frame ] && pass "converter: a frame" ||
        fail "converter: the window is a $(head -1 "$out/converter.jsonl" | jq -r .role)"
else
    fail "no \"Convert Images\" window on the bus"
fi
xdotool windowfocus --sync "$(editor_window)" key ctrl+comma
if wait_for 10 window_shown "Settings"; then
    check_window "Settings" settings.jsonl
    [ "$(head -1 "$out/settings.jsonl" | jq -r .role)" = frame ] && pass "settings: a frame" ||
        fail "settings: the window is a $(head -1 "$out/settings.jsonl" | jq -r .role)"
    # Every page, chosen through its page tab.
    jq -r 'select(.role == "page tab") | .name' "$out/settings.jsonl" >"$work/pages"
    [ -s "$work/pages" ] || fail "settings: no page tabs"
    while read -r page; do
        atspi press Tavrelo "Settings" "$page" || { fail "settings: could not choose $page"; continue; }
        on_page() { atspi dump Tavrelo "Settings" 2>/dev/null |
            jq -se --arg p "$page" 'any(.[]; .role == "page tab list" and .name == $p)' >/dev/null; }
        wait_for 5 on_page || fail "settings: $page is not the current page after pressing it"
        check_window "Settings" "settings-$(echo "$page" | tr -c 'A-Za-z0-9\n' '_').jsonl"
    done <"$work/pages"
else
    fail "no Settings window on the bus"
fi

[ $failures -eq 0 ] && echo "PASS accessibility"
exit $failures
