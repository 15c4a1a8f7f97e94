#!/usr/bin/env python3
"""Independent reference for the outbox retry delay: prints the delay in
milliseconds for counts 1..8 of the keys given on the command line. The
values in outbox_retry_delay_test.cpp come from this script."""
import sys


def fnv1a32(data: bytes) -> int:
    h = 2166136261
    for b in data:
        h ^= b
        h = (h * 16777619) % 2**32
    return h


def delay(key: str, count: int) -> int:
    n = max(count, 1)
    d = 5000
    for _ in range(n - 1):
        if d == 300000:
            break
        d = min(d * 2, 300000)
    if d == 300000:
        return d
    span = min(d // 5, 300000 - d)
    h = fnv1a32(f"{key}:{n}".encode("utf-8"))
    return d + (h % (span + 1) if span > 0 else 0)


for key in sys.argv[1:]:
    print(key, [delay(key, n) for n in range(1, 9)])
