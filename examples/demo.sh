#!/bin/sh
# Runs plumo ($PLUMO) three times on a scratch copy of the example store.
set -eu
examples=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples/Plumo.ini" "$examples/mail-client.sh" "$work/"
chmod +x "$work/mail-client.sh"
cd "$work"
for run in 1 2 3; do
  rm -f .mail-client-done
  printf '\n=== plumo, start %s\n' "$run"
  "$PLUMO"
  # plumo does not wait for the mail client; wait here so its output stays in order.
  waited=0
  while [ ! -e .mail-client-done ] && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
done
