#!/bin/sh
# Runs a Windows program under Wine for the build and the tests.
#
# The first Wine program starts the Wine server and its services, which inherit that
# program's output and keep it open after it ends, so a test runner waiting for the
# output would wait too. Start them once, away from anyone's output, and keep them
# for half a minute after the last program.
export WINEDEBUG=-all
(
  flock 9
  if ! pgrep -f 'winedevice.exe' >/dev/null 2>&1; then
    wineserver -p30 </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
  fi
) 9>"${TMPDIR:-/tmp}/plumo-wine.lock"
# Listing a program's tests has no effect of its own, so a Wine that failed to start the
# program at all (now and then it does, as its server comes and goes) is given another
# try rather than failing the build.
case " $* " in
  *" --gtest_list_tests"*)
    for attempt in 1 2 3; do
      if listed=$(wine "$@"); then
        printf '%s\n' "$listed"
        exit 0
      fi
      [ "$attempt" -lt 3 ] && sleep 1
    done
    exit 1
    ;;
esac
exec wine "$@"
