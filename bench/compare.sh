#!/usr/bin/env bash
# plumo side by side with fortune, which people use for random signatures too, and with
# grep reading the same store; plumo-edit side by side with grep, a synced copy of the
# store and strfile, and its page's answers (bench/page_bench.py) beside grep. Installs its peers with apt-get, builds the programs, times copies
# installed in a scratch directory (a linker's output is written in small pieces and
# runs slower from the page cache), prints a table and writes it to build/bench/compare.md.
#
#   bench/compare.sh            # 1 000, 100 000 and 1 000 000 entries
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

peers=(hyperfine fortune-mod time python3)
missing=()
for package in "${peers[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
fortune=$(command -v fortune || echo /usr/games/fortune)

cmake --preset bench >/dev/null
programs=(plumo plumo1_2 plumo-edit do_nothing start_only spawn_only read_through read_to_entry)
cmake --build build/bench --target "${programs[@]}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for program in "${programs[@]}"; do cp "build/bench/$program" "$work/bin/"; done
plumo=$work/bin/plumo
plumo1_2=$work/bin/plumo1_2
plumo_edit=$work/bin/plumo-edit
do_nothing=$work/bin/do_nothing
start_only=$work/bin/start_only
spawn_only=$work/bin/spawn_only
read_through=$work/bin/read_through
read_to_entry=$work/bin/read_to_entry

# The same entries three ways: a store, a fortune file with its strfile index, and a
# version 1 data file for the converter.
generate() {
  local entries=$1 dir=$2
  mkdir -p "$dir"
  python3 - "$entries" "$dir" <<'PY'
import sys
n, d = int(sys.argv[1]), sys.argv[2]
def entry(i):
    return [b"Signature entry number %d, with a first line of some ordinary length" % i,
            b"and a second line that ends it, as most signatures do."]
with open(d + "/Plumo.ini", "wb") as store, open(d + "/sigs", "wb") as fortunes, \
     open(d + "/Plumo.dat", "wb") as data:
    store.write(b"[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\nSig2File=sig2.txt\r\n"
                b"Sigs=%d\r\n \r\n[Header]\r\n-- \r\nA. Lovelace\r\n;\r\n\r\n[Body]\r\n;\r\n" % n)
    data.write(b"[Files]\r\ntrue\r\nsig.txt\r\n[Header]\r\n-- \r\nA. Lovelace\r\n;\r\n[Body]\r\n")
    for i in range(1, n + 1):
        lines = entry(i)
        store.write(b"\r\n".join(lines) + b"\r\n;\r\n")
        data.write(b"\r\n".join(lines) + b"\r\n;\r\n")
        fortunes.write(b"\n".join(lines) + b"\n%\n")
PY
  mkdir -p "$dir/lf"
  tr -d '\r' < "$dir/Plumo.ini" > "$dir/lf/Plumo.ini"
  strfile -s "$dir/sigs" "$dir/sigs.dat"
}

# Peak resident memory in KiB, the median of eleven runs: the kernel counts a
# process's pages in batches, so one run may be off by up to 256 KiB.
peak_kib() {
  local dir=$1; shift
  for _ in $(seq 11); do
    (cd "$dir" && /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
  done | sort -n | sed -n 6p
}

median_ms() {
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print("%.2f" % (r[int(sys.argv[2])]["median"]*1000))' "$@"
}

# Medians of `commands` run in each directory before "--": five rounds of 40 runs of
# each, the directories and commands taking turns within each round, so that all of
# them see the same machine. Prints one median in ms per directory and command, in
# that order.
rounds_median_ms() {
  local name=$1; shift
  local dirs=()
  while [ "$1" != "--" ]; do dirs+=("$1"); shift; done
  shift
  for round in 1 2 3 4 5; do
    for side in "${!dirs[@]}"; do
      (cd "${dirs[$side]}" && hyperfine -N --output=pipe --warmup 3 --runs 40 \
          --export-json "$work/$name-$side-$round.json" "$@" >/dev/null)
    done
  done
  print_medians "$name" "${#dirs[@]}"
}

# The median in ms of each command over the five rounds of `name`, for each of `sides`.
print_medians() {
  python3 - "$work" "$1" "$2" <<'PY'
import json, statistics, sys
w, name, sides = sys.argv[1], sys.argv[2], int(sys.argv[3])
for side in range(sides):
    rounds = [json.load(open(f"{w}/{name}-{side}-{r}.json"))["results"] for r in range(1, 6)]
    for i in range(len(rounds[0])):
        times = [t for results in rounds for t in results[i]["times"]]
        print("%.2f" % (statistics.median(times) * 1000))
PY
}

# Like rounds_median_ms in one directory, with `runs` runs of each command a round and
# the hyperfine options given before "--", for the slower plumo-edit commands.
edit_rounds_ms() {
  local name=$1 dir=$2 runs=$3
  shift 3
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  for round in 1 2 3 4 5; do
    (cd "$dir" && hyperfine -N --warmup 1 --runs "$runs" "${options[@]}" \
        --export-json "$work/$name-0-$round.json" "$@" >/dev/null)
  done
  print_medians "$name" 1
}

sizes=(1000 100000 1000000)
declare -A plumo_ms fortune_ms plumo_kib fortune_kib store_mb list_kib check_kib import_kib
for n in "${sizes[@]}"; do
  dir=$work/$n
  generate "$n" "$dir"
  store_mb[$n]=$(python3 -c "import os; print('%.1f' % (os.path.getsize('$dir/Plumo.ini') / 1e6))")
  commands=("$plumo" "$fortune $dir/sigs")
  # grep stops at its first match when its output is /dev/null: give it a pipe.
  [ "$n" = 1000000 ] && commands+=("grep -c ^; Plumo.ini")
  # What every run costs before it reads anything.
  [ "$n" = 1000 ] && commands+=("$do_nothing" "$start_only")
  mapfile -t medians < <(rounds_median_ms "size-$n" "$dir" -- "${commands[@]}")
  plumo_ms[$n]=${medians[0]}
  fortune_ms[$n]=${medians[1]}
  [ "$n" = 1000000 ] && grep_ms=${medians[2]}
  [ "$n" = 1000 ] && nothing_ms=${medians[2]} && start_ms=${medians[3]}
  plumo_kib[$n]=$(peak_kib "$dir" "$plumo")
  fortune_kib[$n]=$(peak_kib "$dir" "$fortune" "$dir/sigs")
  list_kib[$n]=$(peak_kib "$dir" "$plumo_edit" list)
  check_kib[$n]=$(peak_kib "$dir" "$plumo_edit" check)
  mkdir -p "$dir/import"
  (cd "$dir/import" && "$plumo_edit" --store empty.ini init >/dev/null 2>&1)
  import_kib[$n]=$(peak_kib "$dir/import" sh -c "cp empty.ini Plumo.ini && exec '$plumo_edit' import ../sigs")
done

# The same store twice: with LF line ends, and in a working directory of 1 100
# characters.
mapfile -t medians < <(rounds_median_ms lf "$work/100000" "$work/100000/lf" "$work/1000000" \
    "$work/1000000/lf" -- "$plumo")
crlf_100k_ms=${medians[0]} lf_100k_ms=${medians[1]} crlf_ms=${medians[2]} lf_ms=${medians[3]}
# plumo on a store of one entry, beside the start of the mail client alone with plumo's
# launcher and with glibc's posix_spawn.
generate 1 "$work/1"
mapfile -t medians < <(rounds_median_ms one "$work/1" -- "$plumo" "$start_only" "$spawn_only")
one_ms=${medians[0]} start_floor_ms=${medians[1]} floor_ms=${medians[2]}
# plumo --print on the 100 000-entry store reads it all (the entries' tags and lines),
# beside a static program that only starts and reads the store through.
mapfile -t medians < <(rounds_median_ms print "$work/100000" -- "$plumo --print" \
    "$read_through Plumo.ini")
print_ms=${medians[0]} read_floor_ms=${medians[1]}
# The same with a round half given out, as a run meets it on average: the state file then
# holds 50 000 keys to read and write again. A round plumo could not take as its own
# would have started anew, and left a short file.
bench/half_round.py 100000 "$work/100000/Plumo.ini.seen"
mapfile -t medians < <(rounds_median_ms print-half "$work/100000" -- "$plumo --print" \
    "$read_through Plumo.ini")
half_print_ms=${medians[0]} half_floor_ms=${medians[1]}
if [ "$(wc -l < "$work/100000/Plumo.ini.seen")" -le 50000 ]; then
  echo "bench/half_round.py made no round that plumo takes: its keys are not plumo's" >&2
  exit 1
fi

# plumo on the large stores against the limit of its read: a static program that reads
# from the store's start to the end of an entry it draws as plumo does, in 64 KiB reads
# from the page cache, and starts /bin/true; both stores in the same rounds.
mapfile -t medians < <(rounds_median_ms limit "$work/100000" "$work/1000000" -- "$plumo" \
    "$read_to_entry Plumo.ini")
limit_100k_ms=${medians[0]} read_to_100k_ms=${medians[1]}
limit_1m_ms=${medians[2]} read_to_1m_ms=${medians[3]}
# The entry index beside the large stores (Plumo.ini.idx, made by the first run, a
# warm-up): a draw from 1 000 000 entries against one from a store of one entry, and
# against the limit of a read to the drawn entry; all in the same rounds.
mapfile -t medians < <(rounds_median_ms index "$work/1" "$work/100000" "$work/1000000" -- \
    "$plumo" "$read_to_entry Plumo.ini")
index_one_ms=${medians[0]}
index_100k_ms=${medians[2]} index_read_to_100k_ms=${medians[3]}
index_1m_ms=${medians[4]} index_read_to_1m_ms=${medians[5]}
# What an edit costs the next run, which finds no index and makes it: each run here
# starts without one.
for n in 100000 1000000; do
  (cd "$work/$n" && hyperfine -N --warmup 1 --runs 20 --prepare "rm -f Plumo.ini.idx" \
      --export-json "$work/index-rebuild-$n.json" "$plumo" >/dev/null 2>&1)
done
rebuild_100k_ms=$(median_ms "$work/index-rebuild-100000.json" 0)
rebuild_1m_ms=$(median_ms "$work/index-rebuild-1000000.json" 0)
long_dir=$work/1000/$(python3 -c "print('/'.join(['d' * 99] * 11))")
mkdir -p "$long_dir" && cp "$work/1000/Plumo.ini" "$long_dir/"
mapfile -t medians < <(rounds_median_ms long-dir "$work/1000" "$long_dir" -- "$plumo")
short_ms=${medians[0]} long_ms=${medians[1]}

# plumo --watch on the 1 000 000-entry store (before plumo1_2 converts a store there), by
# bench/watch_relearn, the watcher's own loop told that the store changed and that a
# signature was read: its peak memory an entry, less its peak on 1 000 entries; and how
# long it takes to learn the store again and write both files, against one plumo
# --print, the run that reads the whole store and draws in the same saved round, and
# read_through, a start and a read of the store alone. Both with no round yet and with a
# round half given out (500 000 keys in Plumo.ini.seen), in one interleaved run each.
cmake --build build/bench --target watch_relearn >/dev/null
cp build/bench/watch_relearn "$work/bin/"
watch_relearn=$work/bin/watch_relearn
bench/half_round.py 1000000 "$work/half-round.seen"
# The median of three peaks of `watch_relearn 3` in `dir`, with the round file `seen` (or none).
watch_peak_kib() {
  local dir=$1 seen=$2
  for _ in 1 2 3; do
    rm -f "$dir/Plumo.ini.seen"
    [ -n "$seen" ] && cp "$seen" "$dir/Plumo.ini.seen"
    (cd "$dir" && "$watch_relearn" 3 | sed -n 's/^peak KiB //p')
  done | sort -n | sed -n 2p
  rm -f "$dir/Plumo.ini.seen"
}
watch_flat_kib=$(watch_peak_kib "$work/1000" "")
watch_fresh_kib=$(watch_peak_kib "$work/1000000" "")
watch_half_kib=$(watch_peak_kib "$work/1000000" "$work/half-round.seen")
# Five rounds of 10 relearns and 10 runs of each floor, taking turns; prints the median
# relearn, plumo --print and read_through in ms.
relearn_rounds_ms() {
  local name=$1 seen=$2 store_dir=$work/1000000
  : >"$work/$name-relearn.txt"
  for round in 1 2 3 4 5; do
    rm -f "$store_dir/Plumo.ini.seen"
    [ -n "$seen" ] && cp "$seen" "$store_dir/Plumo.ini.seen"
    (cd "$store_dir" && "$watch_relearn" 10 | grep -v '^peak' >>"$work/$name-relearn.txt")
    [ -n "$seen" ] && cp "$seen" "$store_dir/Plumo.ini.seen"
    (cd "$store_dir" && hyperfine -N --output=pipe --warmup 1 --runs 10 \
        --export-json "$work/$name-0-$round.json" "$plumo --print" "$read_through Plumo.ini" >/dev/null)
  done
  rm -f "$store_dir/Plumo.ini.seen"
  python3 -c 'import statistics, sys; print("%.2f" % statistics.median(float(l) for l in open(sys.argv[1])))' \
      "$work/$name-relearn.txt"
  print_medians "$name" 1
}
mapfile -t medians < <(relearn_rounds_ms relearn-fresh "")
relearn_fresh_ms=${medians[0]} relearn_print_fresh_ms=${medians[1]} relearn_read_fresh_ms=${medians[2]}
mapfile -t medians < <(relearn_rounds_ms relearn-half "$work/half-round.seen")
relearn_half_ms=${medians[0]} relearn_print_half_ms=${medians[1]} relearn_read_half_ms=${medians[2]}

# plumo-edit on the largest store, against the least the same work costs: reading the
# store through (grep -c; into a file, since it stops at its first match when writing
# to /dev/null), copying it with a sync and a rename in its place, and strfile indexing
# the same entries. Each round adds as many entries as it removes.
big=$work/1000000
edit=$work/edit
mkdir -p "$edit/import"
cp "$big/Plumo.ini" "$edit/"
printf 'A new entry\nof two lines\n' > "$edit/entry.txt"
printf 'An imported entry\n%%\n' > "$edit/one"
(cd "$edit/import" && "$plumo_edit" --store empty.ini init >/dev/null)
mapfile -t medians < <(edit_rounds_ms read "$edit" 10 -- "$plumo_edit list" "$plumo_edit check" \
    "sh -c \"grep -c '^;' Plumo.ini >count\"")
list_ms=${medians[0]} check_ms=${medians[1]} edit_grep_ms=${medians[2]}
mapfile -t medians < <(edit_rounds_ms write "$edit" 4 -- "$plumo_edit add entry.txt" \
    "$plumo_edit import one" "$plumo_edit remove 1000001" "$plumo_edit remove 1000001" \
    "sh -c 'cp Plumo.ini copy.tmp && sync copy.tmp && mv copy.tmp Plumo.ini'")
add_ms=${medians[0]} import_one_ms=${medians[1]} remove_ms=${medians[2]} copy_ms=${medians[4]}
mapfile -t medians < <(edit_rounds_ms import "$edit/import" 2 --prepare "cp empty.ini Plumo.ini" \
    -- "$plumo_edit import $big/sigs" "strfile -s $big/sigs sigs.dat")
import_ms=${medians[0]} strfile_ms=${medians[1]}
# The import at 100 000 entries too, where starting and syncing weigh more than at a
# million: its own rounds, against strfile -s on the same fortune file.
mkdir -p "$edit/import-100k"
cp "$edit/import/empty.ini" "$edit/import-100k/"
mapfile -t medians < <(edit_rounds_ms import-100k "$edit/import-100k" 10 \
    --prepare "cp empty.ini Plumo.ini" -- "$plumo_edit import $work/100000/sigs" \
    "strfile -s $work/100000/sigs sigs.dat")
import_100k_ms=${medians[0]} strfile_100k_ms=${medians[1]}

# plumo-edit gui through its API as the page asks it, on the 1 000- and 1 000 000-entry
# stores: the first page of entries and a search that matches one entry, each beside
# grep -c of the same store, the servers and stores taking turns; and each server's peak
# memory after them.
mapfile -t answers < <(bench/page_bench.py "$plumo_edit" "$work/1000" "$big")
read -r _ _ _ page_1k_kib <<<"${answers[0]}"
read -r page_ms search_ms page_grep_ms page_kib <<<"${answers[1]}"

(cd "$big" && hyperfine -N --warmup 1 --min-runs 5 --export-json "$work/convert.json" \
    "$plumo1_2" >/dev/null 2>&1)
convert_ms=$(median_ms "$work/convert.json" 0)
data_mb=$(python3 -c "import os; print('%.1f' % (os.path.getsize('$big/Plumo.dat') / 1e6))")

ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
verdict() { python3 -c "print('met' if $1 else 'missed')"; }

report=$root/build/bench/compare.md
{
  echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores of $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1), $(uname -sr)."
  echo
  echo "| entries | store MB | plumo median ms | fortune median ms | plumo / fortune | plumo peak KiB | fortune peak KiB | plumo-edit list, check, import peak KiB |"
  echo "|---|---|---|---|---|---|---|---|"
  for n in "${sizes[@]}"; do
    echo "| $n | ${store_mb[$n]} | ${plumo_ms[$n]} | ${fortune_ms[$n]} | $(ratio "${plumo_ms[$n]}" "${fortune_ms[$n]}") | ${plumo_kib[$n]} | ${fortune_kib[$n]} | ${list_kib[$n]}, ${check_kib[$n]}, ${import_kib[$n]} |"
  done
  echo
  echo "grep -c '^;' over the 1 000 000-entry store: $grep_ms ms median; plumo / grep: $(ratio "${plumo_ms[1000000]}" "$grep_ms")"
  echo
  echo "Beside the 1 000-entry runs: a static program that does nothing, $nothing_ms ms median ($(ratio "$nothing_ms" "${fortune_ms[1000]}") x fortune); one that only starts the mail client as plumo does, $start_ms ms ($(ratio "$start_ms" "${fortune_ms[1000]}") x fortune)"
  echo
  echo "plumo1_2 on the 1 000 000-entry data file ($data_mb MB): $convert_ms ms median, $(python3 -c "print('%.0f' % ($data_mb / ($convert_ms / 1000)))") MB/s"
  echo
  echo "The 1 000 000-entry store with CR LF and with LF line ends: $crlf_ms and $lf_ms ms median; LF / CR LF: $(ratio "$lf_ms" "$crlf_ms")"
  echo
  echo "The 1 000-entry store in a short and in a 1 100-character working directory: $short_ms and $long_ms ms median; long / short: $(ratio "$long_ms" "$short_ms")"
  echo
  echo "| figure, in one interleaved run | ms | against | ratio | goal |"
  echo "|---|---|---|---|---|"
  echo "| plumo, 1 entry / spawn_only (posix_spawn and wait) | $one_ms | $floor_ms | $(ratio "$one_ms" "$floor_ms") | <= 1.15: $(verdict "$one_ms <= 1.15 * $floor_ms") |"
  echo "| plumo --print / read_through (a start and a read of the store), 100 000 entries | $print_ms | $read_floor_ms | $(ratio "$print_ms" "$read_floor_ms") | <= 1.25: $(verdict "$print_ms <= 1.25 * $read_floor_ms") |"
  echo "| the same, the round half given out (50 000 keys in Plumo.ini.seen) | $half_print_ms | $half_floor_ms | $(ratio "$half_print_ms" "$half_floor_ms") | <= 1.25: $(verdict "$half_print_ms <= 1.25 * $half_floor_ms") |"

  echo "| plumo / read_to_entry (a read to the drawn entry's end and a start), 100 000 entries | $limit_100k_ms | $read_to_100k_ms | $(ratio "$limit_100k_ms" "$read_to_100k_ms") | <= 1.25: $(verdict "$limit_100k_ms <= 1.25 * $read_to_100k_ms") |"
  echo "| plumo / read_to_entry, 1 000 000 entries | $limit_1m_ms | $read_to_1m_ms | $(ratio "$limit_1m_ms" "$read_to_1m_ms") | <= 1.25: $(verdict "$limit_1m_ms <= 1.25 * $read_to_1m_ms") |"
  echo "| with the entry index: plumo, 1 000 000 entries / plumo, 1 entry | $index_1m_ms | $index_one_ms | $(ratio "$index_1m_ms" "$index_one_ms") | <= 1.3: $(verdict "$index_1m_ms <= 1.3 * $index_one_ms") |"
  echo "| with the entry index: plumo / read_to_entry, 100 000 entries | $index_100k_ms | $index_read_to_100k_ms | $(ratio "$index_100k_ms" "$index_read_to_100k_ms") | <= 1.25: $(verdict "$index_100k_ms <= 1.25 * $index_read_to_100k_ms") |"
  echo "| with the entry index: plumo / read_to_entry, 1 000 000 entries | $index_1m_ms | $index_read_to_1m_ms | $(ratio "$index_1m_ms" "$index_read_to_1m_ms") | <= 1.25: $(verdict "$index_1m_ms <= 1.25 * $index_read_to_1m_ms") |"
  echo "| the run after an edit, which makes the index / a run with it, 100 000 entries | $rebuild_100k_ms | $index_100k_ms | $(ratio "$rebuild_100k_ms" "$index_100k_ms") | - |"
  echo "| the same, 1 000 000 entries | $rebuild_1m_ms | $index_1m_ms | $(ratio "$rebuild_1m_ms" "$index_1m_ms") | - |"
  echo "| start_only (plumo's launcher) / spawn_only | $start_floor_ms | $floor_ms | $(ratio "$start_floor_ms" "$floor_ms") | - |"
  echo "| plumo / fortune, 1 000 entries | ${plumo_ms[1000]} | ${fortune_ms[1000]} | $(ratio "${plumo_ms[1000]}" "${fortune_ms[1000]}") | <= 0.30: $(verdict "${plumo_ms[1000]} <= 0.30 * ${fortune_ms[1000]}") |"
  echo "| plumo / fortune, 100 000 entries | ${plumo_ms[100000]} | ${fortune_ms[100000]} | $(ratio "${plumo_ms[100000]}" "${fortune_ms[100000]}") | <= 0.50: $(verdict "${plumo_ms[100000]} <= 0.50 * ${fortune_ms[100000]}") |"
  echo "| plumo, LF / CR LF store, 100 000 entries | $lf_100k_ms | $crlf_100k_ms | $(ratio "$lf_100k_ms" "$crlf_100k_ms") | <= 1.05: $(verdict "$lf_100k_ms <= 1.05 * $crlf_100k_ms") |"
  echo "| plumo / grep -c, 1 000 000 entries | ${plumo_ms[1000000]} | $grep_ms | $(ratio "${plumo_ms[1000000]}" "$grep_ms") | <= 0.20: $(verdict "${plumo_ms[1000000]} <= 0.20 * $grep_ms") |"
  echo "| plumo-edit add / synced copy, 1 000 000 entries | $add_ms | $copy_ms | $(ratio "$add_ms" "$copy_ms") | <= 1.5: $(verdict "$add_ms <= 1.5 * $copy_ms") |"
  echo "| plumo-edit remove / synced copy | $remove_ms | $copy_ms | $(ratio "$remove_ms" "$copy_ms") | <= 1.5: $(verdict "$remove_ms <= 1.5 * $copy_ms") |"
  echo "| plumo-edit import of one entry / synced copy | $import_one_ms | $copy_ms | $(ratio "$import_one_ms" "$copy_ms") | <= 1.5: $(verdict "$import_one_ms <= 1.5 * $copy_ms") |"
  echo "| plumo-edit list / grep -c, 1 000 000 entries | $list_ms | $edit_grep_ms | $(ratio "$list_ms" "$edit_grep_ms") | <= 1.3: $(verdict "$list_ms <= 1.3 * $edit_grep_ms") |"
  echo "| plumo-edit check / grep -c | $check_ms | $edit_grep_ms | $(ratio "$check_ms" "$edit_grep_ms") | <= 1.5: $(verdict "$check_ms <= 1.5 * $edit_grep_ms") |"
  echo "| plumo-edit import of the whole fortune file / strfile -s | $import_ms | $strfile_ms | $(ratio "$import_ms" "$strfile_ms") | <= 1.0: $(verdict "$import_ms <= $strfile_ms") |"
  echo "| plumo-edit import of 100 000 entries / strfile -s | $import_100k_ms | $strfile_100k_ms | $(ratio "$import_100k_ms" "$strfile_100k_ms") | <= 1.0: $(verdict "$import_100k_ms <= $strfile_100k_ms") |"
  echo "| plumo-edit gui, the first page of entries / grep -c, 1 000 000 entries | $page_ms | $page_grep_ms | $(ratio "$page_ms" "$page_grep_ms") | <= 1.5: $(verdict "$page_ms <= 1.5 * $page_grep_ms") |"
  echo "| plumo-edit gui, a search that matches one entry / grep -c | $search_ms | $page_grep_ms | $(ratio "$search_ms" "$page_grep_ms") | <= 1.5: $(verdict "$search_ms <= 1.5 * $page_grep_ms") |"
  echo
  echo "plumo --watch on the 1 000 000-entry store (bench/watch_relearn):"
  echo
  echo "| figure, in one interleaved run | value | against | ratio | goal |"
  echo "|---|---|---|---|---|"
  echo "| peak memory an entry, no round yet, bytes (peak KiB less the 1 000-entry peak) | $(python3 -c "print('%.1f' % (($watch_fresh_kib - $watch_flat_kib) * 1024 / 1e6))") | $watch_fresh_kib - $watch_flat_kib KiB | - | <= 16: $(verdict "($watch_fresh_kib - $watch_flat_kib) * 1024 <= 16e6") |"
  echo "| the same, the round half given out | $(python3 -c "print('%.1f' % (($watch_half_kib - $watch_flat_kib) * 1024 / 1e6))") | $watch_half_kib - $watch_flat_kib KiB | - | <= 16: $(verdict "($watch_half_kib - $watch_flat_kib) * 1024 <= 16e6") |"
  echo "| learning the changed store and writing both files / plumo --print, no round yet, ms | $relearn_fresh_ms | $relearn_print_fresh_ms | $(ratio "$relearn_fresh_ms" "$relearn_print_fresh_ms") | <= 1.3: $(verdict "$relearn_fresh_ms <= 1.3 * $relearn_print_fresh_ms") |"
  echo "| the same, the round half given out | $relearn_half_ms | $relearn_print_half_ms | $(ratio "$relearn_half_ms" "$relearn_print_half_ms") | <= 1.3: $(verdict "$relearn_half_ms <= 1.3 * $relearn_print_half_ms") |"
  echo "| learning, no round yet / read_through (a start and a read of the store) | $relearn_fresh_ms | $relearn_read_fresh_ms | $(ratio "$relearn_fresh_ms" "$relearn_read_fresh_ms") | - |"
  echo
  echo "Goals:"
  echo "- a long working directory no slower than a short one (5%): $(verdict "$long_ms <= 1.05 * $short_ms")"
  echo "- peak memory the same at 1 000 and 1 000 000 entries (within 256 KiB, since the kernel counts pages in batches), plumo: $(verdict "abs(${plumo_kib[1000000]} - ${plumo_kib[1000]}) <= 256"), plumo-edit list: $(verdict "abs(${list_kib[1000000]} - ${list_kib[1000]}) <= 256"), check: $(verdict "abs(${check_kib[1000000]} - ${check_kib[1000]}) <= 256"), import of the whole fortune file: $(verdict "abs(${import_kib[1000000]} - ${import_kib[1000]}) <= 256")"
  echo "- the page's server, peak memory the same at 1 000 and 1 000 000 entries (within 256 KiB): $(verdict "abs($page_kib - $page_1k_kib) <= 256") ($page_1k_kib and $page_kib KiB)"
  echo "- time growing no faster than the store, 100 000 to 1 000 000 entries: $(verdict "(${plumo_ms[1000000]} / ${plumo_ms[100000]}) <= (${store_mb[1000000]} / ${store_mb[100000]})")"
} | tee "$report"
