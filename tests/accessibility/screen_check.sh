#!/usr/bin/env bash
# Reads the running program from outside, as a screen reader does: the program runs on its own
# virtual screen with a window manager, a private D-Bus session and its AT-SPI bus; the
# reading itself is screen_check.py.
#   screen_check.sh PROGRAM_FOLDER
# Ends with 77 (skipped) when the virtual screen, the window manager, the AT-SPI bus or
# pyatspi are not installed. Needs no display of its own; works as root.
set -u
stage=${1:?program folder}

skip() { echo "SKIP: $*"; exit 77; }
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3) || skip "python3 fehlt"
for tool in Xvfb openbox dbus-run-session dbus-daemon; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool fehlt"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core fehlt"
"$python" -c 'import pyatspi' >/dev/null 2>&1 || skip "python3-pyatspi fehlt"
[ -x "$stage/SURK_QZ3" ] || { echo "Programm fehlt: $stage/SURK_QZ3" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A program folder of its own: the first start moves the template database into place.
mkdir -p "$work/prog/DBs" "$work/prog/doc" "$work/home" "$work/config/VELK_SURK_QZ3" "$work/runtime"
chmod 700 "$work/runtime"
cp "$stage/SURK_QZ3" "$stage/SURK_QZ3_Codex.Ini" "$stage/Disclosure.rtf" "$work/prog/"
cp "$stage/DBs/Leer_SURK_QZ3.FDB" "$work/prog/DBs/"
# Site settings present, so the start-up asks nothing.
cat > "$work/config/VELK_SURK_QZ3/Einstellungen.reg" <<'REG'
[Einrichtungs-ID]
"ID"="4711"

[VersStufe]
"ID"=dword:00000002
REG

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
bash "$here/../support/virtual_screen.sh" "$python" "$here/screen_check.py" "$work/prog/SURK_QZ3" "$work"
