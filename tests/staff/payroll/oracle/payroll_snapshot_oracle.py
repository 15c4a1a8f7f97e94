#!/usr/bin/env python3
"""Checks the payroll snapshot hash against hashlib over compact JSON.

Builds random month snapshots (a fixed seed, so a failure repeats): ids in
ascending order, items in any order for the hash, Latin and Cyrillic ids,
upper-case hashes that the reader lower-cases. The expected hash is SHA-256
of the compact JSON list of {calculation_hash, employee_id} sorted by
employee_id. Half the snapshots carry the right hash and must be accepted;
the other half carry one edited hash and must be refused.
"""

import hashlib
import json
import random
import subprocess
import sys

ALPHABET = "0123456789abcdef-" + "абвгдеж"


def calculation(rng, employee, month):
    return {
        "employee_id": employee,
        "payroll_period": month,
        "calculation_version": "payroll.v3",
        "calculation_hash": "".join(rng.choice("0123456789abcdefABCDEF") for _ in range(64)),
        "payable": rng.random() < 0.8,
        "accrued_amount": 0,
        "advances_amount": 0,
        "penalties_amount": 0,
        "payouts_amount": 0,
        "remaining_amount": 0,
        "breakdown": {},
        "blockers": [],
    }


def snapshot_hash(items):
    pairs = sorted(({"calculation_hash": i["calculation_hash"].lower(), "employee_id": i["employee_id"]}
                    for i in items), key=lambda p: p["employee_id"])
    text = json.dumps(pairs, separators=(",", ":"), ensure_ascii=False)
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def make_case(rng, index):
    month = "2026-%02d" % rng.randint(1, 12)
    ids = set()
    while len(ids) < rng.randint(0, 30):
        ids.add("".join(rng.choice(ALPHABET) for _ in range(rng.randint(1, 36))).strip("-") or "x")
    employees = sorted(ids)
    items = [calculation(rng, e, month) for e in employees]
    good = index % 2 == 0 or not items
    expected = snapshot_hash(items)
    snapshot = {
        "payroll_period": month,
        "calculation_version": "payroll.v3",
        "scope": "all_active_employees",
        "employee_count": len(employees),
        "employee_ids": employees,
        "items": items,
        "snapshot_hash": expected.upper() if index % 4 == 0 else expected,
    }
    if not good:
        victim = rng.choice(items)
        digits = list(victim["calculation_hash"])
        position = rng.randrange(64)
        digits[position] = "1" if digits[position].lower() != "1" else "2"
        victim["calculation_hash"] = "".join(digits)
    return snapshot, expected, good


def main():
    rng = random.Random(20261028)
    cases = [make_case(rng, i) for i in range(400)]
    answer = subprocess.run([sys.argv[1]], input=json.dumps([c[0] for c in cases], ensure_ascii=False),
                            capture_output=True, text=True, check=True)
    failures = 0
    for index, ((snapshot, expected, good), got) in enumerate(zip(cases, json.loads(answer.stdout))):
        if good and (got["hash"] != expected or not got["accepted"]):
            failures += 1
            print("case %d: expected %s accepted, got %s" % (index, expected, got), file=sys.stderr)
        if not good:
            if got["hash"] != snapshot_hash(snapshot["items"]):
                failures += 1
                print("case %d: hash of the edited items differs: %s" % (index, got), file=sys.stderr)
            if got["accepted"] or got.get("error") != "Контрольный хеш серверного снимка зарплаты не совпадает.":
                failures += 1
                print("case %d: edited snapshot not refused: %s" % (index, got), file=sys.stderr)
    if failures:
        sys.exit(1)
    print("%d snapshots agree with hashlib" % len(cases))


if __name__ == "__main__":
    main()
