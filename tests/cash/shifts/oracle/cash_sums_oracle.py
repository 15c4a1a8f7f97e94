#!/usr/bin/env python3
"""Checks the cash sums against Python's decimal module.

Runs the harness given as the first argument over random cash lists (a fixed
seed, so a failure repeats) and compares every sum with the decimal result:
each amount rounded to kopecks half away from zero on the decimal value of
the double, the kopecks added exactly. The harness's double must be the
double nearest to that decimal sum, with no tolerance.
"""

import json
import random
import subprocess
import sys
from decimal import ROUND_HALF_UP, Decimal

CENT = Decimal("0.01")


def kopecks(x: float) -> Decimal:
    return Decimal(repr(x)).quantize(CENT, rounding=ROUND_HALF_UP)


def amount(rng: random.Random) -> float:
    # Three decimals give halves of a kopeck; small and large amounts alike.
    scale = rng.choice([10, 1000, 100000, 10000000])
    return rng.randint(0, scale * 1000) / 1000


def make_case(rng: random.Random) -> dict:
    incomes = [
        {
            "amount": amount(rng),
            "payment": rng.choice(["Наличные", "Карта"]),
            "category": "Аренда",
            "entity_type": rng.choice([None, None, "rental_deposit"]),
        }
        for _ in range(rng.randint(0, 60))
    ]
    expenses = [
        {"amount": amount(rng), "payment": rng.choice(["Наличные", "Карта"]),
         "category": rng.choice(["Хоз", "Инкассация"])}
        for _ in range(rng.randint(0, 60))
    ]
    shift_rows = [
        {
            "type": rng.choice(["income", "expense"]),
            "amount": amount(rng),
            "payment_method": rng.choice(["cash", "card"]),
            "category": rng.choice(["Хоз", "Инкассация"]),
            "shift_id": rng.choice(["s-1", "s-1", "s-2"]),
        }
        for _ in range(rng.randint(0, 60))
    ]
    drawers = [
        {"opening": amount(rng), "current": amount(rng) * rng.choice([1, -1])}
        for _ in range(rng.randint(0, 20))
    ]
    return {"incomes": incomes, "expenses": expenses, "shift_rows": shift_rows, "drawers": drawers}


def expected(case: dict) -> dict:
    def total(rows):
        return sum((kopecks(r["amount"]) for r in rows), Decimal(0))

    incomes, expenses = case["incomes"], case["expenses"]
    ordinary = [e for e in expenses if e["category"] != "Инкассация"]
    income_total = total([i for i in incomes if i["entity_type"] is None])
    expense_total = total(ordinary)
    own = [r for r in case["shift_rows"] if r["shift_id"] == "s-1" and r["payment_method"] == "cash"]
    return {
        "income_total": income_total,
        "expense_total": expense_total,
        "cash_income_total": total([i for i in incomes if i["payment"] == "Наличные"]),
        "cash_expense_total": total([e for e in expenses if e["payment"] == "Наличные"]),
        "encashment_total": total([e for e in expenses if e["category"] == "Инкассация"]),
        "balance": income_total - expense_total,
        "shift_in": total([r for r in own if r["type"] == "income"]),
        "shift_out": total([r for r in own if r["type"] == "expense"]),
        "shift_encashment": total([r for r in own if r["type"] == "expense" and r["category"] == "Инкассация"]),
        "drawer_opening": sum((kopecks(d["opening"]) for d in case["drawers"]), Decimal(0)),
        "drawer_current": sum((kopecks(d["current"]) for d in case["drawers"]), Decimal(0)),
    }


def main() -> int:
    rng = random.Random(20260101)
    cases = [make_case(rng) for _ in range(400)]
    # Fixed cases: binary sums that drift, halves of a kopeck.
    cases.append({"incomes": [{"amount": 0.1, "payment": "Наличные", "category": "Аренда", "entity_type": None}] * 10,
                  "expenses": [{"amount": 1.005, "payment": "Наличные", "category": "Хоз"}],
                  "shift_rows": [{"type": "income", "amount": 0.1, "payment_method": "cash", "category": "Хоз",
                                  "shift_id": "s-1"}] * 3,
                  "drawers": [{"opening": 0.1, "current": 2.675}, {"opening": 0.2, "current": -1.005}]})
    answer = subprocess.run([sys.argv[1]], input=json.dumps(cases), capture_output=True, text=True, check=True)
    failures = 0
    for index, (case, got) in enumerate(zip(cases, json.loads(answer.stdout))):
        for key, want in expected(case).items():
            if got[key] != float(want):
                failures += 1
                if failures <= 20:
                    print(f"case {index} {key}: got {got[key]!r}, want {want}")
    print(f"{len(cases)} cases, {failures} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
