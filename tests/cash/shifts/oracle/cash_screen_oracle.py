#!/usr/bin/env python3
"""Checks the cash screen's tiles and header line against Python's decimal.

Runs the harness given as the first argument over random seeded incomes and
expenses with payment and employee filters and paging states, and compares
the five tiles (kopecks and whole roubles shown), their captions, the header
line, the journals' counts and the filters reset when not among the options.
"""

import json
import random
import subprocess
import sys
from decimal import ROUND_HALF_UP, Decimal

CENT = Decimal("0.01")
ROUBLE = Decimal("1")
PAYMENTS = ["Наличные", "Карта", "Перевод"]
ACTORS = ["Иванов И.", "Петрова А.", ""]
EMPLOYEES = [[7, "Сидоров П."], [8, "  "]]


def kopecks(x: float) -> int:
    return int(Decimal(repr(x)).quantize(CENT, rounding=ROUND_HALF_UP) * 100)


def amount(rng: random.Random) -> float:
    scale = rng.choice([10, 1000, 100000, 10000000])
    return rng.randint(0, scale * 1000) / 1000


def make_case(rng: random.Random) -> dict:
    incomes = [
        {
            "amount": amount(rng),
            "payment": rng.choice(PAYMENTS),
            "category": rng.choice(["Аренда", "Ремонт", "Денежный залог"]),
            "actor": rng.choice(ACTORS),
            "entity_type": rng.choice([None, None, None, "rental_deposit", "cash_deposit"]),
        }
        for _ in range(rng.randint(0, 40))
    ]
    expenses = [
        {
            "amount": amount(rng),
            "payment": rng.choice(PAYMENTS),
            "category": rng.choice(["Хоз", "Хоз", "Инкассация", "Возврат залога"]),
            "actor": rng.choice(ACTORS),
            "employee_id": rng.choice([None, None, 7, 8, 9]),
        }
        for _ in range(rng.randint(0, 40))
    ]
    people = ACTORS[:2] + ["Сидоров П.", "Сотрудник #8", "Сотрудник #9", "Никто Н."]
    return {
        "incomes": incomes,
        "expenses": expenses,
        "employees": EMPLOYEES,
        "have_more": rng.random() < 0.3,
        "period_loading": rng.random() < 0.15,
        "drawer": amount(rng) * rng.choice([1, -1]),
        "payment_filter": rng.choice(["", "", "Наличные", "Карта", "Бартер"]),
        "employee_filter": rng.choice([""] * 3 + people),
    }


def person(expense: dict) -> str:
    if expense["employee_id"] is not None:
        for eid, name in EMPLOYEES:
            if eid == expense["employee_id"] and name.strip():
                return name.strip()
        return f"Сотрудник #{expense['employee_id']}"
    return expense["actor"]


def whole(value: Decimal) -> str:
    rounded = value.quantize(ROUBLE, rounding=ROUND_HALF_UP)
    return ("-" if rounded < 0 else "") + str(abs(int(rounded)))


def shown_number(text: str) -> str:
    # The shown text groups thousands and adds the currency; only the sign
    # and the digits are compared.
    digits = "".join(c for c in text if c.isdigit())
    negative = "-" in text or "\u2212" in text
    return ("-" if negative and int(digits) != 0 else "") + str(int(digits))


def expected(case: dict) -> dict:
    incomes, expenses = case["incomes"], case["expenses"]
    payments = {r["payment"] for r in incomes + expenses}
    people = {r["actor"].strip() for r in incomes} | {person(e).strip() for e in expenses}
    people.discard("")
    pay = case["payment_filter"] if case["payment_filter"] in payments else ""
    emp = case["employee_filter"] if case["employee_filter"] in people else ""

    def passes(payment: str, who: str) -> bool:
        return (not pay or payment == pay) and (not emp or who.strip() == emp)

    shown_incomes = [i for i in incomes if passes(i["payment"], i["actor"])]
    shown_expenses = [e for e in expenses if passes(e["payment"], person(e))]
    encashments = [e for e in shown_expenses if e["category"] == "Инкассация"]
    ordinary = [e for e in shown_expenses if e["category"] == "Хоз"]
    income = sum(kopecks(i["amount"]) for i in shown_incomes
                 if i["entity_type"] is None and i["category"] != "Денежный залог")
    expense = sum(kopecks(e["amount"]) for e in ordinary)
    encashment = sum(kopecks(e["amount"]) for e in encashments)
    net = income - expense
    partial = case["have_more"] or case["period_loading"]
    filtered = len(shown_incomes) != len(incomes) or len(shown_expenses) != len(expenses)
    counts = f" · расходов {len(ordinary)} · инкассаций {len(encashments)}"
    if case["period_loading"]:
        header = "загрузка выбранного периода · показаны предыдущие данные"
    elif partial:
        header = f"загружено операций {len(incomes) + len(expenses)} · есть ещё"
    elif filtered:
        header = f"доходов {len(shown_incomes)} из {len(incomes)}" + counts
    else:
        header = f"доходов {len(incomes)}" + counts
    if partial:
        captions = ["Доходы (загружено)", "Расходы (загружено)", "Инкассация (загружено)",
                    "Итого по загруженному", "Наличными"]
    else:
        captions = ["Доходы", "Расходы", "Инкассация", "Итого", "Наличными"]
    tiles = [whole(Decimal(k) / 100) for k in (income, expense, encashment, net)]
    # The drawer is money: its kopecks first, then the whole roubles, as every sum.
    tiles.append(whole(Decimal(kopecks(case["drawer"])) / 100))
    return {
        "income": income, "expense": expense, "encashment": encashment, "net": net,
        "tile_texts": tiles, "captions": captions, "header": header,
        "incomes_shown": len(shown_incomes), "expenses_shown": len(ordinary),
        "encashments_shown": len(encashments), "payment_filter": pay, "employee_filter": emp,
    }


def main() -> int:
    rng = random.Random(20261218)
    cases = [make_case(rng) for _ in range(400)]
    # Fixed cases: binary sums that drift, halves of a kopeck and of a rouble.
    base = {"employees": EMPLOYEES, "have_more": False, "period_loading": False, "payment_filter": "",
            "employee_filter": ""}
    cases.append(dict(base, drawer=2.5,
                      incomes=[{"amount": 0.1, "payment": "Наличные", "category": "Аренда", "actor": "Иванов И.",
                                "entity_type": None}] * 10,
                      expenses=[{"amount": 1.005, "payment": "Наличные", "category": "Хоз", "actor": "",
                                 "employee_id": None}]))
    cases.append(dict(base, drawer=-0.5, incomes=[],
                      expenses=[{"amount": 100.5, "payment": "Карта", "category": "Хоз", "actor": "",
                                 "employee_id": 7}]))
    answer = subprocess.run([sys.argv[1]], input=json.dumps(cases), capture_output=True, text=True, check=True)
    failures = 0
    for index, (case, got) in enumerate(zip(cases, json.loads(answer.stdout))):
        got["tile_texts"] = [shown_number(t) for t in got["tile_texts"]]
        for key, want in expected(case).items():
            if got[key] != want:
                failures += 1
                if failures <= 20:
                    print(f"case {index} {key}: got {got[key]!r}, want {want!r}")
    print(f"{len(cases)} cases, {failures} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
