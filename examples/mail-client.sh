#!/bin/sh
# An example mail client: it shows the signature file that the store names, as plumo
# has just written it.
signature=$(sed -n 's/^SigFile=\(.*\)\r$/\1/p' Plumo.ini)
printf '\n--- mail client started; its signature file %s now reads:\n' "$signature"
tr -d '\r' < "$signature"
: > .mail-client-done
