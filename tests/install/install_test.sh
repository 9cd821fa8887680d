#!/usr/bin/env bash
# Installs the staged folder for a made-up user, as scripts/run does, and reinstalls it after a
# "rebuild": the records must come through untouched, the program files must be the new ones
# and the menu entry must start the installed program from its folder. HOME and XDG_DATA_HOME
# point into a temporary folder, and the staged program is replaced by a small script that
# only reports how it was started, so no window opens.
#
#   install_test.sh SOURCE_DIR STAGE_DIR BUILD_DIR
set -euo pipefail
src="$1" stage="$2" build="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what="$1"; shift; "$@" || fail "$what"; }

# Characters the desktop entry has to quote.
export HOME="$work/Heim \"Test\" \$1 \`x\`"
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
data="$HOME/.local/share"
dest="$data/VELK_SURK_QZ3"
db="$dest/DBs/SURK_QZ3.FDB"
export SURK_TEST_STARTED="$work/started"
export FIREBIRD_LOCK="$work/fblock"
mkdir -m 700 "$FIREBIRD_LOCK"

# A copy of the staged folder whose program is the given version of the reporting script.
stage_copy() {
  local dir="$work/$1"
  cp -a "$stage" "$dir"
  rm -f "$dir/DBs/SURK_QZ3.FDB" "$dir/SURK_QZ3_Site.Ini"
  printf '#!/bin/sh\necho "%s|$0|$(pwd)|$*" > "$SURK_TEST_STARTED"\n' "$1" > "$dir/SURK_QZ3"
  chmod 755 "$dir/SURK_QZ3"
  printf '%s' "$dir"
}
started() { # waits for the reporting script, prints what it wrote
  for _ in $(seq 100); do
    [ -s "$SURK_TEST_STARTED" ] && { cat "$SURK_TEST_STARTED"; rm -f "$SURK_TEST_STARTED"; return; }
    sleep 0.1
  done
  echo "not started"
}
isql() { isql-fb -q -user SYSDBA -password masterkey "$@"; }
records() {
  printf 'select NAME from SURK_QZ3_STAMMDATA order by EINTRAG_ID;\n' | isql "$1" |
    awk 'NF && $1 !~ /^=+$/ && $1 != "NAME" { sub(/ +$/, ""); print }'
}
same() { cmp -s "$1" "$2"; }

# --- First installation -------------------------------------------------------------------
v1="$(stage_copy v1)"
"$src/scripts/install-user" "$v1" > "$work/log" || fail "first installation: $(cat "$work/log")"
for f in SURK_QZ3 surk-qz3-config SURK_QZ3_Codex.Ini Disclosure.rtf DBs/Leer_SURK_QZ3.FDB; do
  check "installed $f" same "$v1/$f" "$dest/$f"
done
check "program executable" test -x "$dest/SURK_QZ3"
check "empty doc folder" test -d "$dest/doc"
check "no database before the first start" test ! -e "$db"
for size in 16 22 24 32 48 64 128 256; do
  check "icon ${size}x$size" test -s "$data/icons/hicolor/${size}x$size/apps/velk-surk-qz3.png"
done
entry="$data/applications/velk-surk-qz3.desktop"
check "desktop entry" test -f "$entry"
validation="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop entry invalid: $validation"
[ -z "$validation" ] || fail "desktop entry remarks: $validation"
check "German name" grep -qx 'Name=SURK QZ3 – Erfassung' "$entry"
check "German comment" grep -q '^Comment=Anästhesie-Datensätze' "$entry"
if command -v gio > /dev/null; then
  gio launch "$entry" 2> "$work/gio" || fail "gio launch: $(cat "$work/gio")"
  check "menu entry starts the installed program in its folder" \
    test "$(started)" = "v1|$dest/SURK_QZ3|$dest|"
fi

# --- The first start puts the template in place; the user stores a record -----------------
mv "$dest/DBs/Leer_SURK_QZ3.FDB" "$db"
printf "insert into SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, IS_CHECHKED, IS_EXPORTED, IS_DELETED)
        values (1, 'Muster', 1, 0, 0);\ncommit;\n" | isql "$db" > /dev/null
check "record stored" test "$(records "$db")" = Muster
cp -p "$db" "$work/db.before"
echo "eigene Notiz" > "$dest/doc/Notiz.txt"

# --- Rebuild and reinstall: new program files, a stale database left in the build ----------
v2="$(stage_copy v2)"
echo "{\\par neu}" >> "$v2/Disclosure.rtf"
echo "stale database of an old build" > "$v2/DBs/SURK_QZ3.FDB"
"$src/scripts/install-user" --start "$v2" Argument > "$work/log" 2>&1 || fail "reinstallation: $(cat "$work/log")"
check "started after reinstalling" test "$(started)" = "v2|$dest/SURK_QZ3|$PWD|Argument"
check "database unchanged" same "$work/db.before" "$db"
check "record still there" test "$(records "$db")" = Muster
check "program updated" same "$v2/SURK_QZ3" "$dest/SURK_QZ3"
check "texts updated" same "$v2/Disclosure.rtf" "$dest/Disclosure.rtf"
check "template back beside the database" same "$v2/DBs/Leer_SURK_QZ3.FDB" "$dest/DBs/Leer_SURK_QZ3.FDB"
check "user's own file kept" test "$(cat "$dest/doc/Notiz.txt")" = "eigene Notiz"
check "stale database left in the build" test -f "$v2/DBs/SURK_QZ3.FDB"
check "told about the stale database" grep -q "bleibt unverändert liegen" "$work/log"
check "no temporary files left" test ! -e "$dest/.install-tmp"

# --- A workstation of a server database stays one through every update ---------------------
# The connection written into the installed configuration file, as the README once advised,
# with the file left readable by everyone.
sed -e 's|^\( *DatabaseName *=\).*|\1 dbserver:/srv/firebird/SURK_QZ3.FDB|' \
    -e 's|^\( *User_Name *=\).*|\1 SURK|' -e 's|^\( *Password *=\).*|\1 geheim-4711|' \
    "$src/dist/ini/SURK_QZ3_Codex.source.ini" > "$work/server.ini"
"$dest/surk-qz3-config" write --mode 644 "$work/server.ini" "$dest/SURK_QZ3_Codex.Ini" > /dev/null ||
  fail "writing the server configuration"
site="$dest/SURK_QZ3_Site.Ini"
cp -p "$db" "$work/db.local"
v4="$(stage_copy v4)"
"$src/scripts/install-user" "$v4" > "$work/log" 2>&1 || fail "update of a server workstation: $(cat "$work/log")"
check "connection moved into the site configuration" test -f "$site"
check "site configuration readable by its owner only" test "$(stat -c %a "$site" 2>/dev/null)" = 600
check "told where the connection went" grep -q "steht jetzt in" "$work/log"
check "configuration file updated" same "$v4/SURK_QZ3_Codex.Ini" "$dest/SURK_QZ3_Codex.Ini"
"$dest/surk-qz3-config" show --program "$dest/SURK_QZ3" > "$work/show" 2>&1 || fail "show: $(cat "$work/show")"
check "the server database is still the one in use" \
  grep -q "Datenbank in Gebrauch: dbserver:/srv/firebird/SURK_QZ3.FDB" "$work/show"
check "password never shown" bash -c "! grep -q geheim-4711 '$work/show'"
check "records of the local database untouched" same "$work/db.local" "$db"
cp -p "$site" "$work/site.before"
v5="$(stage_copy v5)"
"$src/scripts/install-user" "$v5" > "$work/log" 2>&1 || fail "second update: $(cat "$work/log")"
check "site configuration untouched by the next update" same "$work/site.before" "$site"
check "site configuration keeps its mode" test "$(stat -c %a "$site")" = 600
mkdir -p "$work/prefix"
cp -p "$site" "$work/prefix/SURK_QZ3_Site.Ini"

# --- Records of a build folder that an older version ran from move to the user -------------
export HOME="$work/Neu"
mkdir -p "$HOME"
v3="$(stage_copy v3)"
cp -p "$work/db.before" "$v3/DBs/SURK_QZ3.FDB"
"$src/scripts/install-user" "$v3" > "$work/log" || fail "installation with old records: $(cat "$work/log")"
check "old records moved" same "$work/db.before" "$HOME/.local/share/VELK_SURK_QZ3/DBs/SURK_QZ3.FDB"
check "old records gone from the build" test ! -e "$v3/DBs/SURK_QZ3.FDB"

# --- cmake --install and the folder step it shares never ship a database --------------------
cmake --install "$build" --prefix "$work/prefix" > "$work/log" || fail "cmake --install: $(cat "$work/log")"
check "cmake --install: program" same "$stage/SURK_QZ3" "$work/prefix/SURK_QZ3"
check "cmake --install: template" test -f "$work/prefix/DBs/Leer_SURK_QZ3.FDB"
check "cmake --install: no database" test ! -e "$work/prefix/DBs/SURK_QZ3.FDB"
check "cmake --install: site configuration kept" same "$work/site.before" "$work/prefix/SURK_QZ3_Site.Ini"
cmake -DSTAGE="$v2" -DDEST="$work/prefix2" -P "$src/cmake/InstallFolder.cmake" > "$work/log" ||
  fail "folder step: $(cat "$work/log")"
check "folder step: template" test -f "$work/prefix2/DBs/Leer_SURK_QZ3.FDB"
check "folder step: stale database not shipped" test ! -e "$work/prefix2/DBs/SURK_QZ3.FDB"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "installation checks passed"
