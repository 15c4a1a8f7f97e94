#!/usr/bin/env python3
"""Checks the drawer a shift command observes against Python's decimal module.

Feeds the harness (first argument) random points: a stored server drawer and
a chain of outbox events, delivered or not — cash rows in cash and by card,
revised rows, business operations with cash entries, drawer adjustments,
payroll advances, rental deposits with their name-based cash rows, shift
openings and closes that carry the drawer they observed, events of another
point and events already delivered — and counted amounts for the close.
The harness's expected amount must be the decimal sum (every amount in
kopecks rounded half away from zero on its decimal value, kopecks added
exactly), its refusals the chain's, and each count's decision (matches or
discrepancy) or refusal the decimal one. A fixed seed makes a failure repeat.
"""

import json
import random
import subprocess
import sys
import tempfile
import uuid
from decimal import ROUND_HALF_UP, Decimal

CENT = Decimal("0.01")
UNDELIVERED = ["Pending", "ReceiptVerifiedAbsent", "Sending", "DeadLetter", "ReceiptProbeInFlight"]
DELIVERED = ["Applied", "Rejected", "Conflict"]
REREAD = "Изменение или удаление старой кассовой записи не включается в офлайн-цепочку. Сначала синхронизируйте кассу."
TWO_BASES = "Офлайн-цепочка кассы содержит два разных серверных основания. Нужна синхронизация перед новой сменой."
NEGATIVE = "остаток кассы должен быть неотрицательной суммой."


def kopecks(x: float) -> int:
    return int(Decimal(repr(x)).quantize(CENT, rounding=ROUND_HALF_UP) * 100)


def amount(rng: random.Random) -> float:
    # Three decimals give halves of a kopeck.
    return rng.randint(0, rng.choice([1000, 100000, 10000000])) / 1000


def ident(rng: random.Random) -> str:
    return str(uuid.UUID(int=rng.getrandbits(128), version=4))


def cash_method(rng: random.Random) -> dict:
    return rng.choice([
        {"payment_method": "cash"},
        {"payment_method": "card"},
        {"payment_method": "", "payment_type_display": "Наличные"},
        {"payment_method": None, "payment_type_display": "Карта"},
        {"payment_type_display": "Наличные"},
    ])


def is_cash(payload: dict) -> bool:
    method = payload.get("payment_method")
    if method is None or str(method).strip() == "":
        method = payload.get("payment_type_display")
    return method in ("cash", "Наличные")


def signed(entry: dict) -> int:
    k = kopecks(entry["amount"])
    return k if entry["type"] in ("income", "in") else -k if entry["type"] in ("expense", "out") else 0


def make_case(rng: random.Random, index: int) -> dict:
    point = str(uuid.UUID(int=index + 1, version=4))
    other = str(uuid.UUID(int=10 ** 9 + index, version=4))
    version = rng.randint(1, 50)
    base_hash = "%064x" % rng.getrandbits(256)
    case = {"point": point, "current": amount(rng), "version": version, "hash": base_hash,
            "rows": [], "events": [], "counts": []}
    for _ in range(rng.randint(0, 14)):
        where = point if rng.random() < 0.85 else other
        status = rng.choice(UNDELIVERED) if rng.random() < 0.8 else rng.choice(DELIVERED)
        kind = rng.choices(["cash", "entries", "deposit", "advance", "shift", "adjust"], [8, 3, 2, 1, 2, 0.3])[0]
        op = ident(rng)
        if kind == "cash":
            payload = {"id": op, "point_id": where, "type": rng.choice(["income", "expense", "in", "out"]),
                       "amount": amount(rng), "revision": 1 if rng.random() < 0.95 else 2, **cash_method(rng)}
            case["events"].append({"event_id": ident(rng), "type": "cash_operations", "id": op,
                                   "status": status, "payload": payload})
            continue
        payload = {"id": op, "operation_id": op, "point_id": where}
        if kind == "entries":
            payload["kind"] = "rental_close"
            payload["cash_entries"] = [{"type": rng.choice(["income", "expense"]), "amount": amount(rng),
                                        **cash_method(rng)} for _ in range(rng.randint(0, 3))]
        elif kind == "deposit":
            payload["kind"] = "rental_create"
            for name in rng.sample(["receive", "return"], rng.randint(1, 2)):
                row = {"type": "rental_deposit_" + name, "amount": amount(rng), "point_id": where,
                       **cash_method(rng)}
                case["rows"].append({"id": str(uuid.uuid5(uuid.UUID(op), "rental-deposit-cash:" + name)),
                                     "type": "cash_operations", "payload": row})
        elif kind == "advance":
            payload["kind"] = "payroll_advance"
            payload["amount"] = amount(rng)
            payload["payment_method"] = rng.choice(["cash", "card"])
        elif kind == "adjust":
            payload["kind"] = "cash_drawer_adjustment"
        else:
            payload["kind"] = rng.choice(["cash_shift_open", "cash_shift_close"])
            if rng.random() < 0.9:
                same = rng.random() < 0.9
                payload["observed_drawer_version"] = version if same else version + 1
                payload["observed_drawer_hash"] = base_hash if same else "%064x" % rng.getrandbits(256)
                payload["observed_expected_amount"] = amount(rng)
        case["events"].append({"event_id": ident(rng), "type": "business_operations", "id": op,
                               "status": status, "payload": payload})
    case["counts"] = [amount(rng) for _ in range(rng.randint(0, 3))] + [rng.choice([-0.01, -5.0])]
    return case


def deposit_delta(case: dict, op: str) -> int:
    total = 0
    for name, sign in (("receive", 1), ("return", -1)):
        row_id = str(uuid.uuid5(uuid.UUID(op), "rental-deposit-cash:" + name))
        for row in case["rows"]:
            if row["id"] == row_id and is_cash(row["payload"]):
                total += sign * kopecks(row["payload"]["amount"])
    return total


def expected(case: dict) -> dict:
    running = kopecks(case["current"])
    pending = 0
    base = (case["version"], case["hash"])
    chained = 0
    for event in case["events"]:
        payload = event["payload"]
        if event["status"] not in UNDELIVERED or payload.get("point_id") != case["point"]:
            continue
        reread = False
        if event["type"] == "cash_operations":
            delta = signed(payload) if is_cash(payload) else 0
            affects = delta != 0
            reread = payload.get("revision", 1) > 1
        else:
            kind = payload["kind"]
            delta, affects = 0, False
            if kind == "cash_drawer_adjustment":
                affects, reread = True, True
            elif kind in ("cash_shift_open", "cash_shift_close"):
                affects = True
            elif kind == "payroll_advance":
                if payload["payment_method"] == "cash":
                    affects, delta = True, -kopecks(payload["amount"])
            else:
                delta = sum(signed(e) for e in payload.get("cash_entries", []) if is_cash(e))
                affects = delta != 0
            deposit = deposit_delta(case, payload["id"])
            if deposit != 0:
                affects, delta = True, delta + deposit
        if not affects:
            continue
        if reread:
            return {"refusal": REREAD}
        observed = payload.get("observed_drawer_version")
        if chained == 0 and observed is not None:
            base = (observed, payload["observed_drawer_hash"])
            running = kopecks(payload["observed_expected_amount"])
        elif observed is not None and (observed, payload["observed_drawer_hash"]) != base:
            return {"refusal": TWO_BASES}
        if chained and event["type"] == "business_operations" and "observed_expected_amount" in payload:
            running = kopecks(payload["observed_expected_amount"])
            pending = 0
        pending += delta
        chained += 1
    total = running + pending
    closes = []
    for count in case["counts"]:
        if count < 0:
            closes.append({"refusal": NEGATIVE})
        else:
            closes.append({"decision": "matches" if kopecks(count) == total else "discrepancy"})
    return {"expected": float(Decimal(total) / 100), "closes": closes}


def main() -> int:
    rng = random.Random(20260117)
    cases = [make_case(rng, i) for i in range(600)]
    # A count equal to the expected amount, and halves of a kopeck.
    for case in cases[:200]:
        want = expected(case)
        if "expected" in want:
            case["counts"].append(want["expected"])
    fixed = make_case(random.Random(1), 10 ** 6)
    fixed["current"] = 1000.0
    fixed["events"] = [{"event_id": str(uuid.uuid4()), "type": "cash_operations", "id": str(uuid.uuid4()),
                        "status": "Pending", "payload": {"id": "x", "point_id": fixed["point"], "type": "income",
                                                         "amount": a, "payment_method": "cash", "revision": 1}}
                       for a in (1.005, 2.675, 0.1, 0.2, 0.125)]
    fixed["counts"] = [1004.11, 1004.1, 1004.105]
    cases.append(fixed)
    with tempfile.TemporaryDirectory() as folder:
        answer = subprocess.run([sys.argv[1], folder], input=json.dumps(cases), capture_output=True, text=True)
    if answer.returncode != 0:
        print(answer.stderr)
        return 1
    failures = 0
    for index, (case, got) in enumerate(zip(cases, json.loads(answer.stdout))):
        want = expected(case)
        if got != want:
            failures += 1
            if failures <= 20:
                print(f"case {index}: got {got}, want {want}")
    refused = sum(1 for case in cases if "refusal" in expected(case))
    print(f"{len(cases)} cases ({refused} refused), {failures} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
