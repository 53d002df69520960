# The tray item and its menu, as the fake desktop sees them over D-Bus: its
# bus name, the menu's labels and ids, and an item's id by label. Source it
# after app_session.bash (it reads $work/desktop.log).
# The tray item's bus name, from the fake desktop's registration lines.
tray_sender() { python3 -c '
import json,sys
s = [json.loads(l)["sender"] for l in open(sys.argv[1]) if "\"trayItem\"" in l]
print(s[-1] if s else "")' "$work/desktop.log"; }
has_tray_item() { [ -n "$(tray_sender)" ]; }
# The menu as "label|label|-|label" and "label=id" pairs, through dbusmenu.
menu_layout() {
    gdbus call --session --dest "$1" --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' |
        python3 -c '
import re, sys
text = sys.stdin.read()
items = []
for m in re.finditer(r"<\((\d+), \{([^}]*)\}", text):
    props = m.group(2)
    if "\x27visible\x27: <false>" in props: continue
    if "\x27type\x27: <\x27separator\x27>" in props:
        items.append(("-", m.group(1))); continue
    label = re.search(r"\x27label\x27: <\x27((?:[^\x27\\\\]|\\\\.)*)\x27>", props)
    items.append((label.group(1) if label else "?", m.group(1)))
print("|".join(i[0] for i in items))
for label, ident in items: print(label + "=" + ident)'
}
menu_id() { menu_layout "$1" | grep -F "$2=" | head -1 | cut -d= -f2; }
# click_tray_item BUS LABEL: the tray menu's item clicked, through dbusmenu.
click_tray_item() {
    gdbus call --session --dest "$1" --object-path /MenuBar --method com.canonical.dbusmenu.Event -- \
        "$(menu_id "$1" "$2")" clicked '<0>' 0 >/dev/null
}
# quit_through_tray BUS: "Quit Tavrelo" clicked; sets rc to the exit code
# (within 5 s on an idle machine: wait_exit), empty while it still runs.
quit_through_tray() {
    click_tray_item "$1" "Quit Tavrelo"
    wait_exit 5 "$app"
}
