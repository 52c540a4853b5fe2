#!/bin/sh
# Runs plumo ($PLUMO) three times on a scratch copy of the example store, then
# converts the example version 1 data file with plumo1_2 ($PLUMO1_2) and rotates once
# over the store it wrote; then starts a new store with plumo-edit ($PLUMO_EDIT),
# fills it and previews it.
set -eu
examples=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wait_for_mail_client() {
  # plumo does not wait for the mail client; wait here so its output stays in order.
  waited=0
  while [ ! -e .mail-client-done ] && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  rm -f .mail-client-done
}

mkdir "$work/rotate" "$work/convert" "$work/edit"
cp "$examples/Plumo.ini" "$examples/mail-client.sh" "$work/rotate/"
cp "$examples/Plumo.dat" "$examples/mail-client.sh" "$work/convert/"
chmod +x "$work/rotate/mail-client.sh" "$work/convert/mail-client.sh"

cd "$work/rotate"
printf '\n=== Three plain runs of plumo: each draws its entry at random, so two runs may\n'
printf '=== draw the same one (plumo --watch draws each entry once before any again).\n'
for run in 1 2 3; do
  printf '\n=== plumo, start %s\n' "$run"
  "$PLUMO"
  wait_for_mail_client
done

cd "$work/convert"
printf '\n=== plumo1_2 converts Plumo.dat; its message:\n'
"$PLUMO1_2"
printf '\n--- the new Plumo.ini:\n'
tr -d '\r' < Plumo.ini
printf '\n=== plumo on the converted store. It has no Sig2File, so plumo writes its\n'
printf '=== second signature to standard output: the entry shows first here, then again\n'
printf '=== in the signature file that the mail client reads.\n'
"$PLUMO"
wait_for_mail_client

if [ -z "${PLUMO_EDIT:-}" ]; then
  printf '\n=== plumo-edit was not built (it needs CLI11)\n'
  exit 0
fi
cd "$work/edit"
printf '\n=== plumo-edit init, then two entries added\n'
"$PLUMO_EDIT" init --mail-client true --sig-file signature.txt
printf '\n--- the new store, as init makes it on Linux (LF lines, Sig2File=/dev/null):\n'
cat Plumo.ini
printf -- '-- \nAda Lovelace\n' | "$PLUMO_EDIT" header
printf 'The Analytical Engine weaves algebraical patterns.\n' | "$PLUMO_EDIT" add
printf 'Grüße aus Wien,\r\nund bis bald!\r\n' | "$PLUMO_EDIT" add
printf '\n--- plumo-edit list:\n'
"$PLUMO_EDIT" list
printf '\n--- plumo-edit preview 2 (writes nothing):\n'
"$PLUMO_EDIT" preview 2
printf '\n--- plumo-edit check finds nothing to report: '
"$PLUMO_EDIT" check && echo "exit status 0"
