#!/usr/bin/env bash
# surk-qz3-config on a copy of the staged program folder: the rights of the files it writes,
# the site file as its default target, and "show" with the password masked, the site's value
# preferred and a readable password reported.
#
#   config_tool_test.sh STAGE_DIR
set -euo pipefail
stage=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what="$1"; shift; "$@" || fail "$what"; }

mkdir "$work/prog"
cp "$stage/SURK_QZ3_Codex.Ini" "$stage/surk-qz3-config" "$work/prog/"
tool="$work/prog/surk-qz3-config"
server='[DB_Parameter]\n  DatabaseName = dbserver:/srv/SURK_QZ3.FDB\n  User_Name = SURK\n  Password = geheim-4711\n'
presets='[Standort]\n  Einrichtungs-ID = 260111222\n  Versorgungsstufe = 2\n'

# Arguments, source text, expected "mode group" of the written file.
while IFS='|' read -r args text expected; do
  rm -f "$work/out.ini"
  # shellcheck disable=SC2086
  printf "$text" | "$tool" write $args - "$work/out.ini" > /dev/null || { fail "write $args"; continue; }
  check "write $args: $expected" test "$(stat -c '%a %G' "$work/out.ini")" = "$expected"
done <<CASES
|$server|600 $(id -gn)
|$presets|644 $(id -gn)
--group $(id -gn)|$server|640 $(id -gn)
--mode 600|$presets|600 $(id -gn)
CASES

# Without a target the site file of the installation beside the tool is written; it leaves the
# user name to the shipped file.
printf "${server/  User_Name = SURK\\n/}$presets" | "$tool" write - > /dev/null || fail "write to the site file"
site="$work/prog/SURK_QZ3_Site.Ini"
check "site file written with the owner's rights only" test "$(stat -c %a "$site")" = 600
"$tool" show > "$work/show" || fail "show: $(cat "$work/show")"
check "site value shown with its origin" grep -q "DatabaseName = dbserver:/srv/SURK_QZ3.FDB   (Standort)" "$work/show"
check "shipped value shown with its origin" grep -q "User_Name = SYSDBA   (mitgeliefert)" "$work/show"
check "password masked" grep -q "Password = \*\*\*\*\*\*\*\*   (Standort)" "$work/show"
check "password never shown" bash -c "! grep -q geheim-4711 '$work/show'"
check "presets shown" grep -q "Versorgungsstufe = 2$" "$work/show"
chmod 644 "$site"
if "$tool" show > "$work/show"; then fail "a password readable by everyone must fail show"; fi
check "a password readable by everyone is reported" grep -q "WARNUNG" "$work/show"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "configuration tool checks passed"
