#!/usr/bin/env python3
"""Checks the kopeck rules of rental edits against Python's decimal module.

Runs the harness given as the first argument over random inputs (a fixed
seed, so a failure repeats) and compares every answer with the decimal
result: amounts rounded to kopecks half away from zero on the decimal value
of the double, equal within 0.004.
"""

import json
import random
import subprocess
import sys
from decimal import ROUND_HALF_UP, Decimal

CENT = Decimal("0.01")
TOLERANCE = Decimal("0.004")
METHODS = ["cash", "card", "transfer", "client_balance"]


def kopecks(x: float) -> Decimal:
    return Decimal(repr(x)).quantize(CENT, rounding=ROUND_HALF_UP)


def format_edit_amount(x: float) -> str:
    q = kopecks(x)
    if q == 0:
        return "0"
    if q == q.to_integral_value():
        return str(q.quantize(Decimal(1)))
    return "{:.2f}".format(q)


def subtract(price: float, discount: float) -> str:
    if price != price or discount != discount or price < 0 or discount < 0:
        return "error"
    if price in (float("inf"),) or discount in (float("inf"),):
        return "error"
    left = kopecks(price) - kopecks(discount)
    return left if left > 0 else Decimal(0)


def composition(value, total: float):
    if not isinstance(value, list):
        return None
    seen = set()
    parts = []
    for element in value:
        if not isinstance(element, dict):
            return None
        code = str(element.get("payment_method", "")).strip().lower()
        if code not in METHODS or code in seen:
            return None
        seen.add(code)
        raw = element.get("amount")
        if isinstance(raw, (int, float)) and not isinstance(raw, bool):
            amount = float(raw)
        elif isinstance(raw, str):
            try:
                amount = float(raw.replace(",", ".").strip())
            except ValueError:
                amount = 0.0
        else:
            amount = 0.0
        if amount != amount or amount in (float("inf"), float("-inf")) or Decimal(repr(amount)) <= TOLERANCE:
            return None
        parts.append((code, kopecks(amount)))
    if abs(sum((amount for _, amount in parts), Decimal(0)) - Decimal(repr(total))) > TOLERANCE:
        return None
    return sorted(parts)


def random_amount(rng: random.Random) -> float:
    scale = rng.choice([1, 10, 1000, 1000000])
    digits = rng.choice([0, 1, 2, 3, 4])
    value = Decimal(rng.randint(0, scale * 10**digits)) / Decimal(10**digits)
    if rng.random() < 0.3:
        # A half kopeck exactly: the rounding direction decides the answer.
        value = Decimal(rng.randint(0, scale * 100)) / 100 + Decimal("0.005")
    return float(value)


def random_composition(rng: random.Random):
    count = rng.randint(0, 4)
    value = []
    for _ in range(count):
        code = rng.choice(METHODS + ["Cash ", " CARD", "bonus"])
        amount = random_amount(rng)
        form = rng.random()
        if form < 0.4:
            raw = repr(amount).replace(".", ",") if rng.random() < 0.5 else repr(amount)
        elif form < 0.5:
            raw = rng.choice(["", "abc", None, "0,003"])
        else:
            raw = amount
        value.append({"payment_method": code, "amount": raw})
    exact = sum((kopecks(e["amount"]) if isinstance(e["amount"], float) else Decimal(0) for e in value), Decimal(0))
    total = float(exact + Decimal(rng.choice([0, 0, 0, 1, 4, -4, 5, 10])) / 1000)
    return value, total


def main() -> int:
    harness = sys.argv[1]
    rng = random.Random(31)
    requests, expected = [], []
    for _ in range(3000):
        x = random_amount(rng) * rng.choice([1, -1])
        requests.append("F " + repr(x))
        expected.append(format_edit_amount(x))
    for _ in range(3000):
        price, discount = random_amount(rng), random_amount(rng) / rng.choice([1, 10, 1000])
        if rng.random() < 0.05:
            price = -price
        requests.append("S {} {}".format(repr(price), repr(discount)))
        expected.append(subtract(price, discount))
    for _ in range(3000):
        value, total = random_composition(rng)
        requests.append("C {} {}".format(repr(total), json.dumps(value)))
        expected.append(composition(value, total))

    answer = subprocess.run([harness], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
    lines = answer.stdout.splitlines()
    if len(lines) != len(requests):
        print("harness answered {} lines for {} requests".format(len(lines), len(requests)))
        return 1
    failures = 0
    for request, want, got in zip(requests, expected, lines):
        if request.startswith("C "):
            parsed = json.loads(got)
            got_value = None if parsed is None else [(code, Decimal(amount)) for code, amount in parsed]
            ok = got_value == want
        elif request.startswith("S ") and want != "error":
            ok = got != "error" and Decimal(got) == want
        else:
            ok = got == want
        if not ok:
            failures += 1
            if failures <= 20:
                print("mismatch: {!r} gave {!r}, decimal says {!r}".format(request, got, want))
    print("{} requests, {} mismatches".format(len(requests), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
