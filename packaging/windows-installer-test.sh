#!/bin/sh
# The Windows installer's round trip under Wine, in a fresh Wine prefix: a silent
# install, with Thunderbird's host registered and answering; a first start of the
# Start-menu entry with the store as shipped, whose plumo.exe rotates it in
# %APPDATA%\Plumo and opens signature.txt as Windows opens any .txt file; Plumo Editor,
# which serves the store's page, and an entry added through it; a second user's first
# start of Plumo Editor, which gets the example store; the Startup folder's watcher; a
# second install, which keeps that store; the page's own Startup shortcut in place of the
# installer's, which starts the watcher as well; a silent uninstall, which stops the watcher,
# leaves the store and removes the host's key; and an install by hand under Xvfb, each
# page's screenshot kept in installer-screenshots/ beside INSTALLER, whose finish page
# opens Plumo Editor and starts the watcher. The files are checked at each step.
#
# Usage: windows-installer-test.sh INSTALLER RECORDING_PROGRAM
# RECORDING_PROGRAM is a Windows program that notes its start and its arguments in its
# working directory, as tests/recording_client.cc does. Wine has no program for .txt
# files, as every Windows has: the prefix gets that one.
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
installer=$(realpath "$1")
recording_program=$(realpath "$2")
start=$(date +%s)

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No prompts to install Mono or Gecko, which nothing here needs.
export WINEDLLOVERRIDES="mscoree,mshtml="
display_server=
trap 'wineserver -k >/dev/null 2>&1 || true; [ -z "$display_server" ] || kill "$display_server"; rm -rf "$work"' EXIT

fail() {
  echo "windows-installer-test: $*" >&2
  exit 1
}
# Wine's services outlive the program that starts them and keep its output open; none
# of them may hold the caller's.
wine_quietly() {
  wine "$@" </dev/null >>"$work/wine.log" 2>&1
}
expect_files() {
  for file in "$@"; do
    [ -f "$file" ] || fail "missing: $file"
  done
}
expect_gone() {
  for file in "$@"; do
    [ ! -e "$file" ] || fail "still there: $file"
  done
}

wine_quietly wineboot --init
drive_c="$WINEPREFIX/drive_c"
programs="$drive_c/Program Files/Plumo"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Plumo"

# 1. A silent install.
wine_quietly "$installer" /S
expect_files "$programs/plumo.exe" "$programs/plumo1_2.exe" "$programs/plumo-edit.exe" \
  "$programs/plumo-editor.exe" "$menu/Plumo Editor.lnk" "$programs/Uninstall.exe" \
  "$programs/README.txt" "$programs/LICENSE.txt" "$programs/examples/Plumo.ini" \
  "$programs/guide.html" "$menu/Plumo.lnk" "$menu/Plumo folder.lnk" \
  "$menu/Read me.lnk" "$menu/Uninstall.lnk"
grep -q 'guide\.html' "$menu/Read me.lnk" || fail "Read me does not open guide.html"
grep -q '<h2 id="the-first-start">' "$programs/guide.html" || fail "guide.html is no guide"
# README.txt is the README as every Notepad reads it: a UTF-8 byte-order mark, CR LF.
readme="$programs/README.txt"
printf '\357\273\277' | cmp -s -n 3 - "$readme" || fail "README.txt has no byte-order mark"
[ "$(tr -cd '\r' <"$readme" | wc -c)" -eq "$(wc -l <"$readme")" ] ||
  fail "README.txt has lines without CR LF"
tail -c +4 "$readme" | tr -d '\r' | cmp -s - "$source_dir/README.md" ||
  fail "README.txt is not README.md"
grep -q 'explorer\.exe' "$menu/Plumo folder.lnk" || fail "Plumo folder does not start Explorer"
store=$(find "$drive_c/users" -path '*/AppData/Roaming/Plumo' -type d)
[ -n "$store" ] || fail "no store folder in %APPDATA%"
cmp "$programs/examples/Plumo.ini" "$store/Plumo.ini" || fail "the store is not the example"
wine_quietly reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Plumo' \
  /v UninstallString || fail "no uninstaller registered"

wine "$programs/plumo.exe" --version </dev/null >"$work/version" 2>>"$work/wine.log"
grep -q '^plumo (Plumo) ' "$work/version" || fail "plumo.exe --version: $(cat "$work/version")"

# 1b. Thunderbird's native-messaging host, registered for every user: the HKLM key
# names the manifest, whose relative path names the host beside it. The host answers a
# framed request for the home store with a signature of the store as shipped.
expect_files "$programs/plumo-thunderbird-host.exe" "$programs/plumo_thunderbird.json"
wine reg query 'HKLM\Software\Mozilla\NativeMessagingHosts\plumo_thunderbird' /ve \
  </dev/null 2>>"$work/wine.log" | tr -d '\r' >"$work/host-key"
grep -qF "$(winepath -w "$programs/plumo_thunderbird.json")" "$work/host-key" ||
  fail "the host's key does not name its manifest: $(cat "$work/host-key")"
grep -q '"path": "plumo-thunderbird-host.exe"' "$programs/plumo_thunderbird.json" &&
  grep -q '"allowed_extensions": \["thunderbird@plumo.example"\]' "$programs/plumo_thunderbird.json" ||
  fail "the host's manifest: $(cat "$programs/plumo_thunderbird.json")"
printf '\017\000\000\000{"store": null}' |
  wine "$programs/plumo-thunderbird-host.exe" >"$work/host-answer" 2>>"$work/wine.log" ||
  fail "the host failed: $(cat "$work/host-answer")"
tail -c +5 "$work/host-answer" | grep -qF '{"rule":null,"text":"-- \nAda Lovelace, Analytical Engines Ltd.\n' ||
  fail "the host's answer: $(tail -c +5 "$work/host-answer")"

# 2. The Start-menu entry starts plumo.exe in the store folder. The shipped store opens
# its signature.txt there: the program registered for .txt files notes that in
# mail-client.log, and the file holds the header and one whole entry of the store.
program=$(winepath -w "$recording_program")
wine_quietly reg add 'HKCR\.txt' /ve /d Plumo.TestText /f
wine_quietly reg add 'HKCR\Plumo.TestText\shell\open\command' /ve /d "\"$program\" \"%1\"" /f
wine_quietly start /wait "$(winepath -w "$menu/Plumo.lnk")"
waited=0
while [ ! -e "$store/mail-client.log" ] && [ "$waited" -lt 300 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
expect_files "$store/mail-client.log" "$store/signature.txt"
tr -d '\r' <"$store/mail-client.log" | grep -q '^argv\[1\]=.*signature\.txt$' ||
  fail "the .txt program did not get signature.txt: $(cat "$store/mail-client.log")"
# The store's entries, each as the lines of a signature below the two header lines.
tr -d '\r' <"$store/Plumo.ini" | awk -v dir="$work" '
  body && /^;/ { if (n) close(file); n++; file = dir "/entry-" n; printf "" >file; next }
  body && n { print >>file }
  /^\[Body\]/ { body = 1 }'
tr -d '\r' <"$store/signature.txt" >"$work/signature"
head -n 2 "$work/signature" >"$work/header"
printf -- '-- \nAda Lovelace, Analytical Engines Ltd.\n' | cmp -s - "$work/header" ||
  fail "signature.txt does not start with the header: $(cat "$store/signature.txt")"
tail -n +3 "$work/signature" >"$work/drawn"
whole=no
for entry in "$work"/entry-*; do
  [ -s "$entry" ] && cmp -s "$entry" "$work/drawn" && whole=yes
done
[ "$whole" = yes ] || fail "signature.txt holds no whole entry: $(cat "$store/signature.txt")"

# 2b. Plumo Editor starts plumo-editor.exe in %APPDATA%, a folder every user has, which
# serves the page of the store in %APPDATA%\Plumo and opens its address as Windows
# opens any http address: the prefix gets the recording program for that too, which
# notes it in %APPDATA%. An entry added at that address is in the store.
grep -q 'plumo-editor\.exe' "$menu/Plumo Editor.lnk" || fail "Plumo Editor does not start plumo-editor.exe"
# The page's address reaches the browser in a private .html file that leads to it: the
# recording program is the prefix's program for .html files and http addresses alike.
register_browser() {
  wine_quietly reg add 'HKCR\http\shell\open\command' /ve /d "$1" /f
  wine_quietly reg add 'HKCR\.html' /ve /d plumo.testpage /f
  wine_quietly reg add 'HKCR\plumo.testpage\shell\open\command' /ve /d "$1" /f
}
register_browser "\"$program\" \"%1\""
# The address in the page file $1 (a Windows path) leads to.
address_in_page() {
  sed -n 's/.*url=\([^"]*\)".*/\1/p' "$(winepath -u "$1")" 2>/dev/null | head -n 1
}
# Waits for the page address that the recording program notes in the folder $1, and
# adds the entry $2 there; the store $1/Plumo/Plumo.ini must then hold it. With $3, the
# store must be that file before.
# The page address that the recording program notes in the folder $1, once it is there.
page_address() {
  waited=0
  while [ ! -e "$1/mail-client.log" ] && [ "$waited" -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  address=$(tr -d '\r' <"$1/mail-client.log" 2>/dev/null | sed -n 's/^argv\[1\]=//p')
  case "$address" in
    *.html) address=$(address_in_page "$address") ;;
  esac
  case "$address" in
    http://127.0.0.1:*/#*) echo "$address" ;;
    *) fail "Plumo Editor opened no page address: $(cat "$1/mail-client.log" 2>&1)" ;;
  esac
}
add_through_page() {
  address=$(page_address "$1")
  [ $# -lt 3 ] || cmp -s "$3" "$1/Plumo/Plumo.ini" ||
    fail "the store in $1 is not $3: $(cat "$1/Plumo/Plumo.ini" 2>&1)"
  # Wine may start the Startup folder's watcher meanwhile, which looks at the store
  # each time a file is made beside it: the change must still go through.
  python3 "$source_dir/tests/gui_add_entry.py" "$address" "$2" ||
    fail "no entry could be added through Plumo Editor's page in $1"
  tr -d '\r' <"$1/Plumo/Plumo.ini" | grep -qx "$2" || fail "the page's entry is not in $1/Plumo"
  wine_quietly taskkill /f /im plumo-editor.exe || true
  rm -f "$1/mail-client.log"
}
app_data=$(dirname "$store")
rm -f "$app_data/mail-client.log"
wine_quietly start "$(winepath -w "$menu/Plumo Editor.lnk")"
add_through_page "$app_data" "Added under Wine"
cp "$store/Plumo.ini" "$work/store-before"

# 2c. Another user of the machine, whose folders the installer never saw: the session's
# %APPDATA% and profile are that user's (Wine takes them from the registry). The same
# Start-menu entry makes that user's store from the example, and serves it.
user=$(basename "$(dirname "$(dirname "$app_data")")")
set_user() {
  for value in "APPDATA=C:\\users\\$1\\AppData\\Roaming" "LOCALAPPDATA=C:\\users\\$1\\AppData\\Local" \
    "USERPROFILE=C:\\users\\$1" "HOMEPATH=\\users\\$1" "USERNAME=$1"; do
    wine_quietly reg add 'HKCU\Volatile Environment' /v "${value%%=*}" /d "${value#*=}" /f
  done
}
second="$drive_c/users/second/AppData/Roaming"
mkdir -p "$second" "$drive_c/users/second/AppData/Local"
set_user second
wine_quietly start "$(winepath -w "$menu/Plumo Editor.lnk")"
add_through_page "$second" "Added by the second user" "$programs/examples/Plumo.ini"
set_user "$user"
cmp "$work/store-before" "$store/Plumo.ini" || fail "the second user's start changed the first one's store"

# 2d. The Startup folder's shortcut (a component, on in a silent install) runs
# plumo.exe --watch in the store folder: once it rewrote signature.txt, a second
# watcher there is refused, so it runs.
watcher_link=$(find "$drive_c" -name 'Plumo watcher.lnk' | head -n 1)
[ -n "$watcher_link" ] || fail "no Plumo watcher.lnk"
startup=$(dirname "$watcher_link")
case "$startup" in
  "$drive_c"/users/*/Startup | "$drive_c"/users/*/StartUp) ;;
  *) fail "Plumo watcher.lnk is not in this user's Startup folder: $startup" ;;
esac
# A shortcut holds its arguments in UTF-16.
tr -d '\000' <"$startup/Plumo watcher.lnk" | grep -qa -- '--watch' ||
  fail "the Startup shortcut does not watch"
cp "$programs/plumo.exe" "$work/plumo-copy.exe"
# Starts the shortcut and waits for the watcher's first signature; then a second one
# must be refused (a time limit, should it start instead).
start_watcher() {
  cp "$store/signature.txt" "$work/signature-before-watch"
  wine start "$(winepath -w "$startup/Plumo watcher.lnk")" </dev/null >>"$work/wine.log" 2>&1
  waited=0
  while cmp -s "$work/signature-before-watch" "$store/signature.txt" && [ "$waited" -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  ! cmp -s "$work/signature-before-watch" "$store/signature.txt" ||
    fail "the watcher from the Startup folder did not write signature.txt"
  if (cd "$store" && timeout 30 wine "$work/plumo-copy.exe" --watch </dev/null >>"$work/wine.log" 2>&1); then
    fail "a second watcher was not refused: none runs from the Startup folder"
  fi
}
start_watcher
cp "$store/Plumo.ini" "$work/store-before"

# 3. Installing again stops the watcher, to replace plumo.exe, and leaves the user's
# store as it is.
wine_quietly "$installer" /S
cmp "$work/store-before" "$store/Plumo.ini" || fail "a second install replaced the store"
if (cd "$store" && wine "$work/plumo-copy.exe" --watch --stop </dev/null >>"$work/wine.log" 2>&1); then
  fail "the second install left the watcher running"
fi
# The watcher again, for the uninstaller to stop.
start_watcher

# 3b. Plumo Editor's page turns start at login off, which removes the installer's
# shortcut, and on, which makes one of that name of its own: plumo.exe --watch --store
# "STORE". That one starts the watcher too, and the uninstaller removes it.
rm -f "$app_data/mail-client.log"
wine_quietly start "$(winepath -w "$menu/Plumo Editor.lnk")"
address=$(page_address "$app_data")
made=$(python3 "$source_dir/tests/gui_login_start.py" "$address" startup) ||
  fail "Plumo Editor's page could not turn start at login off and on"
wine_quietly taskkill /f /im plumo-editor.exe || true
rm -f "$app_data/mail-client.log"
# winepath answers by dosdevices/c:, a link to drive_c.
[ "$(winepath -u "$made")" -ef "$startup/Plumo watcher.lnk" ] ||
  fail "the page's shortcut is not the installer's: $(printf '%s' "$made" | tr '\\' /)"
tr -d '\000' <"$startup/Plumo watcher.lnk" | grep -qa -- '--store' ||
  fail "the page's Startup shortcut names no store"
(cd "$store" && wine "$work/plumo-copy.exe" --watch --stop </dev/null >>"$work/wine.log" 2>&1) ||
  fail "the watcher from the installer's shortcut did not stop"
start_watcher

# 4. A silent uninstall removes the programs, the shortcuts and the registration, and
# leaves the store folder. The uninstaller runs from a copy of itself: wait for the
# prefix to fall quiet.
wine_quietly "$programs/Uninstall.exe" /S
wineserver -w
expect_gone "$programs" "$menu" "$startup/Plumo watcher.lnk"
# The uninstaller stopped the watcher: a --stop now finds none.
if (cd "$store" && wine "$work/plumo-copy.exe" --watch --stop </dev/null >>"$work/wine.log" 2>&1); then
  fail "the uninstaller left the watcher running"
fi
! grep -q 'CurrentVersion\\\\Uninstall\\\\Plumo\]' "$WINEPREFIX/system.reg" ||
  fail "the uninstaller's registration is left"
! grep -q '^\[Software\\\\The Plumo developers' "$WINEPREFIX/system.reg" ||
  fail "the uninstaller leaves HKLM\\Software\\The Plumo developers"
! grep -qi '^\[Software\\\\Mozilla\\\\NativeMessagingHosts\\\\plumo_thunderbird\]' "$WINEPREFIX/system.reg" ||
  fail "the uninstaller leaves the host's key"
cmp "$work/store-before" "$store/Plumo.ini" || fail "the uninstall changed the store"
expect_files "$store/signature.txt"

# 5. An install by hand, under Xvfb: Return takes each page's default button, and each
# page is kept as a screenshot. The finish page's two offers, left on, open Plumo
# Editor's page on the store and start the watcher.
shots="$(dirname "$installer")/installer-screenshots"
rm -rf "$shots"
mkdir -p "$shots"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
display_server=$!
waited=0
while [ ! -s "$work/display" ] && [ "$waited" -lt 100 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
[ -s "$work/display" ] || fail "Xvfb did not start"
# Wine's desktop takes the display of the session's first program: a new session.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
DISPLAY=":$(cat "$work/display")"
export DISPLAY
# With a display, the recording program, a console program, would get a console window
# and wait there for input: it is given none.
register_browser "cmd /c \"\"$program\" \"%1\" <nul\""
cp "$store/signature.txt" "$work/signature-before-watch"
timeout 300 wine "$installer" </dev/null >>"$work/wine.log" 2>&1 &
installer_run=$!
waited=0
window=
while [ -z "$window" ] && [ "$waited" -lt 300 ]; do
  sleep 0.1
  waited=$((waited + 1))
  window=$(timeout 5 xdotool search --onlyvisible --name '^Plumo Setup$' 2>/dev/null | head -n 1) || true
done
[ -n "$window" ] || {
  timeout 10 import -window root "$shots/no-window.png" || true
  fail "the installer showed no window (see $shots/no-window.png)"
}
# Waits until the window shows another picture than the last page's, and keeps it as
# $1.png once it has stayed the same for half a second.
last="$work/no-page.ppm"
: >"$last"
shoot() {
  waited=0
  while [ "$waited" -lt 100 ]; do
    sleep 0.5
    waited=$((waited + 5))
    timeout 10 import -window "$window" "$work/page.ppm" 2>/dev/null || continue
    if ! cmp -s "$work/page.ppm" "$last" && cmp -s "$work/page.ppm" "$work/previous.ppm"; then
      cp "$work/page.ppm" "$last"
      timeout 10 convert "$work/page.ppm" "$shots/$1.png" || fail "no screenshot $1"
      return
    fi
    cp "$work/page.ppm" "$work/previous.ppm"
  done
  fail "the installer did not show its page $1"
}
next_page() {
  if ! timeout 5 xdotool windowfocus "$window" || ! timeout 5 xdotool key --window "$window" Return; then
    fail "could not press Return after $1"
  fi
}
shoot 1-welcome && next_page welcome
shoot 2-licence && next_page licence
shoot 3-folder && next_page folder
shoot 4-start-menu && next_page start-menu
shoot 5-components && next_page components
waited=0
while [ ! -e "$startup/Plumo watcher.lnk" ] && [ "$waited" -lt 300 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
shoot 6-finish && next_page finish
waited=0
while kill -0 "$installer_run" 2>/dev/null && [ "$waited" -lt 300 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
! kill -0 "$installer_run" 2>/dev/null || fail "the installer did not end at Finish"
add_through_page "$app_data" "Added after the finish page"
waited=0
while cmp -s "$work/signature-before-watch" "$store/signature.txt" && [ "$waited" -lt 300 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
(cd "$store" && timeout 30 wine "$work/plumo-copy.exe" --watch --stop </dev/null >>"$work/wine.log" 2>&1) ||
  fail "the finish page started no watcher"

echo "Windows installer round trip: $(basename "$installer") ($(wc -c <"$installer") bytes)" \
  "installed, used and removed in $(($(date +%s) - start)) s"
