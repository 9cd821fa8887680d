#!/usr/bin/env bash
# The Debian package as a hospital's IT meets it:
#  - built twice from this build tree (the second numbered as a later build of the same
#    commit); lintian finds no error in it;
#  - installed with dpkg -i; the administrator writes a site configuration that holds a
#    password and presets the facility id and the care level, readable by a group of the users;
#  - started by a normal user of that group on a virtual screen: no first-start question, and
#    a record stored lands in the user's own data folder;
#  - upgraded with the second build: site configuration and records unchanged, and the program
#    starts with them again;
#  - removed, then purged: the records stay.
#
# Needs root, dpkg and cpack. Everything is installed inside a private mount namespace whose
# /etc, /usr and /var are overlays on a tmpfs, so the machine's own packages, users and groups
# stay as they were. Where no such namespace can be made the test runs only in CI (CI=true),
# on the machine itself, and undoes its installation afterwards; elsewhere it is skipped (77).
#
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
here=$(cd "$(dirname "$0")" && pwd)
user=surkpflege group=surk-anwender
facility=260123456

skip() { echo "SKIP: $*"; exit 77; }

if [ -z "${SURK_PACKAGE_TEST_WORK:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "nur als root (dpkg -i)"
  for tool in dpkg dpkg-deb dpkg-shlibdeps cpack lintian runuser useradd groupadd Xvfb openbox dbus-run-session isql-fb; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool fehlt"
  done
  [ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core fehlt"
  /usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1 || skip "python3-pyatspi fehlt"

  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"
  unset SURK_PACKAGE_BUILD
  for n in 1 2; do
    if [ "$n" = 2 ]; then export SURK_PACKAGE_BUILD=2; fi
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb$n" > "$work/cpack$n.log" 2>&1 ||
      { cat "$work/cpack$n.log"; exit 1; }
  done
  unset SURK_PACKAGE_BUILD
  echo "== lintian"
  lintian --fail-on error "$work"/deb1/*.deb 2>&1 | grep -v "running with root privileges" || true
  lintian --fail-on error "$work"/deb1/*.deb > /dev/null 2>&1 || { echo "FAIL: lintian meldet Fehler"; exit 1; }

  # Can this machine give the test a namespace of its own with an overlay over /etc?
  probe() {
    unshare --mount --propagation private bash -c '
      mount -t tmpfs tmpfs "$1" && mkdir "$1/u" "$1/w" &&
      mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/u,workdir=$1/w" /etc' _ "$work/probe" 2>/dev/null
  }
  mkdir "$work/probe"
  status=0
  if probe; then
    SURK_PACKAGE_TEST_WORK=$work SURK_PACKAGE_TEST_PRIVATE=1 \
      unshare --mount --propagation private bash "$0" "$src" "$build" || status=$?
  elif [ "${CI:-}" = true ]; then
    SURK_PACKAGE_TEST_WORK=$work bash "$0" "$src" "$build" || status=$?
  else
    skip "kein eigener Mount-Namensraum möglich; auf dem Rechner selbst nur in CI"
  fi
  exit $status
fi

# --- Inside: the namespace (or, in CI, the machine itself) ---------------------------------
work=$SURK_PACKAGE_TEST_WORK
if [ -n "${SURK_PACKAGE_TEST_PRIVATE:-}" ]; then
  mkdir -p "$work/overlay"
  mount -t tmpfs tmpfs "$work/overlay"
  for d in etc usr var; do
    mkdir -p "$work/overlay/$d/upper" "$work/overlay/$d/work"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$work/overlay/$d/upper,workdir=$work/overlay/$d/work" "/$d"
  done
else
  trap 'dpkg -P velk-surk-qz3 >/dev/null 2>&1; userdel "$user" 2>/dev/null; groupdel "$group" 2>/dev/null' EXIT
fi

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what="$1"; shift; "$@" || fail "$what"; }
same() { cmp -s "$1" "$2"; }
facts() { stat -c '%a %U:%G' "$1"; }

deb1=$(ls "$work"/deb1/*.deb) deb2=$(ls "$work"/deb2/*.deb)
v1=$(dpkg-deb -f "$deb1" Version) v2=$(dpkg-deb -f "$deb2" Version)
check "second build has the higher version ($v1 < $v2)" dpkg --compare-versions "$v2" gt "$v1"
dpkg -P velk-surk-qz3 >/dev/null 2>&1 || true

home=$work/home run=$work/run check_dir=$work/check
site=/etc/velk-surk-qz3/SURK_QZ3_Site.Ini
db=$home/.local/share/VELK_SURK_QZ3/DBs/SURK_QZ3.FDB
groupadd "$group"
useradd -M -d "$home" -G "$group" -s /bin/sh "$user"
mkdir -p "$home" "$run" "$check_dir"
cp "$here/program_check.py" "$here/../support/atspi_probe.py" "$here/../support/virtual_screen.sh" "$check_dir/"
chown "$user:" "$home" "$run" "$check_dir"
chmod 700 "$run"

as_user() {
  runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
    XDG_RUNTIME_DIR="$run" LANG=C.UTF-8 "$@"
}
# The program as the user starts it from the menu: the command on the PATH.
start_program() { # COUNT [store] [interrupted]
  as_user bash "$check_dir/virtual_screen.sh" /usr/bin/python3 "$check_dir/program_check.py" \
    "$(command -v surk-qz3)" "$check_dir" "$facility" "$@"
}
records() {
  printf 'select count(*) from SURK_QZ3_STAMMDATA;\n' |
    as_user env FIREBIRD_LOCK="$run/fblock" isql-fb -q -user SYSDBA "$db" | awk 'NF && $1 ~ /^[0-9]+$/ { print $1 }'
}

# --- Installation ---------------------------------------------------------------------------
echo "== dpkg -i $v1"
dpkg -i "$deb1" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i $deb1"; exit 1; }
check "command on the PATH" test "$(command -v surk-qz3)" = /usr/bin/surk-qz3
check "configuration tool on the PATH" test -x /usr/bin/surk-qz3-config
check "site configuration is a conffile" grep -q "$site" <(dpkg-query -W -f='${Conffiles}' velk-surk-qz3)
check "menu entry valid" desktop-file-validate /usr/share/applications/velk-surk-qz3.desktop
check "the server's scripts installed" test -f /usr/share/velk-surk-qz3/db/SURK_QZ3.sql -a -f /usr/share/velk-surk-qz3/db/roles.sql -a -f /usr/share/velk-surk-qz3/db/protokoll.sql

# The administrator presets the facility id and the care level; the file holds a password.
printf '[DB_Parameter]\n  DatabaseName = DBs/SURK_QZ3.FDB\n  User_Name = SYSDBA\n  Password = masterkey\n[Standort]\n  Einrichtungs-ID = %s\n  Versorgungsstufe = 2\n' "$facility" |
  surk-qz3-config write --group "$group" - > "$work/tool.log" 2>&1 || { cat "$work/tool.log"; fail "surk-qz3-config write"; }
check "site configuration readable by the group only ($(facts "$site"))" test "$(facts "$site")" = "640 root:$group"
check "configuration shown for the user" as_user surk-qz3-config show > "$work/show.log"
check "password masked in the shown configuration" bash -c "! grep -q masterkey '$work/show.log'"
check "preset shown" grep -q "Einrichtungs-ID = $facility" "$work/show.log"

# --- A user's first start -------------------------------------------------------------------
echo "== first start as $user"
start_program 0 store || fail "first start (no questions, a record stored)"
check "records in the user's data folder" test -f "$db"
check "records readable by the user only ($(facts "$db" 2>/dev/null || true))" test "$(facts "$db")" = "600 $user:$user"
check "one record stored" test "$(records)" = 1
check "preset not copied into the user's settings" \
  bash -c "! grep -qs '$facility' '$home/.config/VELK_SURK_QZ3/Einstellungen.reg'"
check "template left for the other users" test -f /usr/lib/velk-surk-qz3/DBs/Leer_SURK_QZ3.FDB
check "nothing written beside the program" test "$(ls /usr/lib/velk-surk-qz3/DBs)" = Leer_SURK_QZ3.FDB
cp -p "$db" "$work/db.before"
cp -p "$site" "$work/site.before"
site_facts=$(facts "$site")

# --- Upgrade --------------------------------------------------------------------------------
echo "== dpkg -i $v2 (upgrade)"
dpkg -i "$deb2" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "upgrade to $deb2"; }
check "upgraded" test "$(dpkg-query -W -f='${Version}' velk-surk-qz3)" = "$v2"
check "site configuration unchanged by the upgrade" same "$work/site.before" "$site"
check "site configuration keeps its owner and mode" test "$(facts "$site")" = "$site_facts"
check "records unchanged by the upgrade" same "$work/db.before" "$db"
echo "== start after the upgrade"
start_program 1 interrupted || fail "start after the upgrade (presets and the record still there)"
check "the record still there" test "$(records)" = 1
# Every start changes the database file's header, so removal is judged on this state.
cp -p "$db" "$work/db.before"

# --- Removal --------------------------------------------------------------------------------
echo "== dpkg -r, dpkg -P"
dpkg -r velk-surk-qz3 > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
check "program removed" test ! -e /usr/bin/surk-qz3 -a ! -e /usr/lib/velk-surk-qz3/SURK_QZ3
check "site configuration kept on removal" same "$work/site.before" "$site"
check "records kept on removal" same "$work/db.before" "$db"
dpkg -P velk-surk-qz3 > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P"; }
check "site configuration gone on purge" test ! -e "$site"
check "records kept on purge" same "$work/db.before" "$db"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package checks passed"
