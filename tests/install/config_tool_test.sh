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

# Without a target the site file of the installation beside the tool is written. A server
# named with a password but without its user is no login: the shipped file's user is never
# taken for a server.
printf "${server/  User_Name = SURK\\n/}$presets" | "$tool" write - > /dev/null || fail "write to the site file"
site="$work/prog/SURK_QZ3_Site.Ini"
check "site file written with the owner's rights only" test "$(stat -c %a "$site")" = 600
if "$tool" show > "$work/show"; then fail "a server without the site's user must fail show"; fi
check "site value shown with its origin" grep -q "DatabaseName = dbserver:/srv/SURK_QZ3.FDB   (Standort)" "$work/show"
check "shipped user shown with its origin, unused for a server" grep -q "User_Name = SYSDBA   (mitgeliefert, für den Server nicht verwendet)" "$work/show"
check "no login for the server reported" grep -q "Anmeldung: KEINE" "$work/show"
check "password masked" grep -q "Password = \*\*\*\*\*\*\*\*   (Standort)" "$work/show"
check "password never shown" bash -c "! grep -q geheim-4711 '$work/show'"
check "presets shown" grep -q "Versorgungsstufe = 2$" "$work/show"

# The shared user of a small site: it works, and show says that the password is only
# scrambled and who can read it.
printf "$server$presets" | "$tool" write - > /dev/null || fail "write a shared user"
"$tool" show > "$work/show" || fail "show with a shared user: $(cat "$work/show")"
check "shared user named" grep -q "Anmeldung: gemeinsamer Datenbank-Benutzer SURK" "$work/show"
check "password called scrambled, not encrypted" grep -q "nur verschleiert, nicht verschlüsselt" "$work/show"
check "who can read it" grep -q "Rechte 0600, $(id -un):$(id -gn)" "$work/show"
chmod 644 "$site"
if "$tool" show > "$work/show"; then fail "a password readable by everyone must fail show"; fi
check "a password readable by everyone is reported" grep -q "WARNUNG" "$work/show"

# Own logins: the site names the database only.
printf '[DB_Parameter]\n  DatabaseName = dbserver:/srv/SURK_QZ3.FDB\n' | "$tool" write - > /dev/null ||
  fail "write a site without a password"
check "a site without a password is readable by all" test "$(stat -c %a "$site")" = 644
"$tool" show > "$work/show" || fail "show with own logins: $(cat "$work/show")"
check "own logins named" grep -q "Anmeldung: jeder Benutzer mit seinem eigenen Datenbank-Benutzer" "$work/show"
"$tool" --help > /dev/null 2> "$work/help" || true
check "help calls the file scrambled" grep -q "verschleiert aus der Klartext-Datei" "$work/help"
check "help never says encrypted of the file" bash -c "! grep -q 'ZIEL verschlüsselt' '$work/help'"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "configuration tool checks passed"
