#!/usr/bin/python3
"""Writes the state file of a round half given out for the benchmark's store.

    bench/half_round.py ENTRIES OUT

The keys are worked out as signature/entry_keys.h makes them, for the entries that
bench/compare.sh generates; compare.sh checks that plumo took them as its own.
"""
import random
import sys

MASK = (1 << 64) - 1
BLOCK, LENGTH = 0xE7037ED1A0B4280D, 0xA0761D6478BD642F
FOLD, FINAL, START = 0x8EBC6AF09C88C6E3, 0x589965CC75374CC3, 0x2D358DCCAA6C78A5


def mix(a, b):
    product = a * b
    return (product & MASK) ^ (product >> 64)


def word(data):
    return int.from_bytes(data, "little")


def line_hash(line):
    n, at = len(line), 0
    hash_ = n * LENGTH & MASK
    while n > 16:
        hash_ = mix(word(line[at:at + 8]) ^ hash_, word(line[at + 8:at + 16]) ^ BLOCK)
        at, n = at + 16, n - 16
    tail, a, b = line[at:], 0, 0
    if n > 8:
        a, b = word(tail[:8]), word(tail[n - 8:])
    elif n >= 4:
        a = word(tail[:4]) << 32 | word(tail[n - 4:])
    elif n > 0:
        a = tail[0] << 16 | tail[n // 2] << 8 | tail[n - 1]
    return mix(a ^ hash_ ^ (n + 1), b ^ BLOCK)


def entry_key(lines):
    value = START
    for line in lines:
        value = mix(value ^ line_hash(line), FOLD)
    return mix(value, FINAL)


def main():
    entries, out = int(sys.argv[1]), sys.argv[2]
    keys = [entry_key([b"Signature entry number %d, with a first line of some ordinary length" % i,
                       b"and a second line that ends it, as most signatures do."])
            for i in range(1, entries + 1)]
    random.seed(1)
    with open(out, "w") as seen:
        seen.write("".join("%016x\n" % key for key in random.sample(keys, entries // 2)))


if __name__ == "__main__":
    main()
