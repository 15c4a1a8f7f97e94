#!/usr/bin/env python3
"""Checks the report snapshot of one point and month against its own figures.

The fixture holds rental groups with held, returned and forfeited deposits,
repairs with and without an explicit split, part and bike sales, advances
booked at two points and work-schedule shifts. This script computes the figure
table from the same rows by the report's rules (all times are Moscow time, the
words of the fixture classified by hand) and runs the harness given as the
first argument on the request; every figure must agree within 1e-9.
"""

import json
import math
import re
import subprocess
import sys
from datetime import datetime, timedelta

NOW = datetime(2025, 4, 15, 12, 0, 0)  # Moscow, 09:00 UTC
START = datetime(2025, 3, 1)
END_EXCLUSIVE = datetime(2025, 4, 1)
POINT = {"id": 1, "name": "Центр", "external": "p-1"}

PAYMENT = {"": "cash", "Наличные": "cash", "Карта": "card", "Перевод": "transfer", "Бонусы": "bonus"}

# inventory: status, category, id
INVENTORY = [["free", "Горные", 1], ["busy", "Горные", 2], ["В ремонте", "Детские", 3], ["", "", 4]]

# clients: id, registration point id, registration point name, created_at, club card
CLIENTS = [
    [1, "p-1", None, "2025-03-02T10:00:00", True],
    [2, None, "Центр", "2025-02-01T10:00:00", True],
    [3, "p-2", None, "2025-03-03T10:00:00", True],
    [4, None, " центр ", "2025-03-20T10:00:00", False],
]


def rental(id_, client_id, name, phone, tariff, card, price, pay, pay_status, status, start, end, closed, group,
           dep_status, dep_amount, dep_method, dep_received, dep_resolved, inventory_id, category=""):
    return [id_, client_id, name, phone, tariff, card, price, pay, pay_status, status, start, end, closed, start,
            group, dep_status, dep_amount, dep_method, dep_received, dep_resolved, "", inventory_id, category]


RENTALS = [
    rental(1, 10, "Анна", "", "hourly", False, 500, "Наличные", "paid", "completed", "2025-03-05T10:00:00",
           None, "2025-03-05T13:00:00", "g1", "held", 2000, "Наличные", "2025-02-28T10:00:00", None, 1),
    rental(2, 10, "Анна", "", "hourly", False, 300, "Наличные", "paid", "completed", "2025-03-05T10:00:00",
           None, "2025-03-05T13:00:00", "g1", "held", 2000, "Наличные", "2025-02-28T10:00:00", None, 2),
    rental(3, None, "", "+7 900 111-22-33", "daily", False, 700, "Карта", "paid", "completed",
           "2025-03-06T10:00:00", None, "2025-03-07T10:00:00", "g2", "returned", 1000, "Наличные",
           "2025-03-06T10:00:00", "2025-03-06T18:00:00", 1, "Горные"),
    rental(4, 10, "Анна", "", "night", False, 400, "", "paid", "completed", "2025-03-10T20:00:00", None,
           "2025-03-11T08:00:00", "g3", "forfeited", 1500, "Карта", "2025-03-10T10:00:00", "2025-03-10T20:00:00", 3),
    rental(5, 11, "Борис", "", "hourly", False, 999, "Наличные", "paid", "cancelled", "2025-03-12T10:00:00",
           None, "2025-03-12T11:00:00", "g4", "none", 0, "", None, None, None),
    rental(6, None, "Пётр", "", "hourly", True, 600, "Наличные", "unpaid", "active", "2025-03-31T10:00:00",
           "2025-03-31T12:00:00", None, "g5", "none", 0, "", None, None, 2),
    rental(7, 10, "Анна", "", "hourly", False, 100, "Наличные", "paid", "completed", "2025-02-10T10:00:00",
           None, "2025-02-10T11:00:00", "g6", "none", 0, "", None, None, 1),
]

# repairs: id, price, labour, parts, explicit split, payment type, payment status, status, created, closed,
# updated, employee id, admin name, parts ids, local id, local state
REPAIRS = [
    [1, 3000, 0, 1000, True, "Наличные", "paid", "done", "2025-03-03T10:00:00", "2025-03-04T12:30:00", None, 21,
     "", "", None, ""],
    [2, 2000, 0, 0, False, "Карта", "paid", "done", "2025-03-15T09:00:00", "2025-03-15T11:15:00", None, None,
     "Ольга Кузнецова", "31,31;32", None, ""],
    [3, 1200, 0, 0, False, "Наличные", "unpaid", "in_progress", "2025-03-20T10:00:00", None, None, 21, "", "32",
     None, ""],
    [4, 500, 0, 0, False, "Наличные", "paid", "cancelled", "2025-03-21T10:00:00", "2025-03-21T11:00:00", None,
     21, "", "", None, ""],
]

PARTS = [[31, 5, 250], [32, 1, 100], [33, 0, 40]]
EMPLOYEES = [[21, "Иван Сидоров", 2000, 40, 15], [22, "Ольга Кузнецова", 1800, 0, 0]]

# The fixture's words by kind.
INCOME_KIND = {"Прокат": "rental", "Ремонт": "repair", "Запчасти": "part", "Магазин: новый велосипед": "new_bike",
               "Магазин: старый велосипед": "used_bike", "Денежный залог": "deposit", "Прочее": "other",
               "Предоплата за ремонт": "repair"}
EXPENSE_KIND = {"Хозтовары": "ordinary", "Инкассация": "encashment", "Аванс": "advance",
                "Возврат залога": "deposit_return", "Возврат": "ordinary"}


def income(id_, date, category, amount, pay, actor="", employee_id=None, entity_type=None, entity_id=None):
    return [id_, date, category, amount, pay, "Центр", employee_id, "", actor, None, entity_type, entity_id, ""]


INCOMES = [
    income(1, "2025-03-05T13:00:00", "Прокат", 500, "Наличные", entity_type="rentals", entity_id="g1"),
    income(2, "2025-03-05T13:00:00", "Прокат", 300, "Карта", entity_type="rentals", entity_id="g1"),
    income(3, "2025-03-08T12:00:00", "Запчасти", 800, "Наличные", actor="Ольга Кузнецова"),
    income(4, "2025-03-09T12:00:00", "Магазин: новый велосипед", 30000, "Карта", actor="Иван Сидоров"),
    income(5, "2025-03-12T12:00:00", "Магазин: старый велосипед", 15000, "Перевод", employee_id=21),
    income(6, "2025-03-06T10:00:00", "Денежный залог", 1000, "Наличные", entity_type="rental_deposit"),
    income(7, "2025-03-14T12:00:00", "Прочее", 250, "Бонусы"),
    income(8, "2025-04-02T12:00:00", "Прочее", 999, "Наличные"),
    income(9, "2025-03-15T11:15:00", "Ремонт", 2000, "Карта", entity_type="repairs", entity_id="2"),
    income(10, "2025-03-20T10:30:00", "Предоплата за ремонт", 400, "Наличные", entity_type="repair_prepayment",
           entity_id="3"),
]


def expense(id_, date, category, amount, pay, point, employee_id=None, comment="", entity_type=None):
    return [id_, date, category, amount, comment, pay, point, employee_id, "", None, entity_type, None, None, None,
            None, "", ""]


POINT_EXPENSES = [
    expense(1, "2025-03-07T10:00:00", "Хозтовары", 300, "Наличные", "Центр"),
    expense(2, "2025-03-10T10:00:00", "Инкассация", 5000, "Наличные", "Центр"),
    expense(3, "2025-03-11T10:00:00", "Аванс", 2000, "Наличные", "Центр", employee_id=21),
    expense(4, "2025-03-11T11:00:00", "Аванс", 1500, "Наличные", "Центр", employee_id=99),
    expense(5, "2025-03-06T18:00:00", "Возврат залога", 1000, "Наличные", "Центр"),
    expense(6, "2025-03-16T10:00:00", "Возврат", 400, "Карта", "Центр", entity_type="repair_refund"),
    expense(7, "2025-04-03T10:00:00", "Хозтовары", 200, "Карта", "Центр"),
]
ALL_EXPENSES = POINT_EXPENSES + [
    expense(8, "2025-03-20T10:00:00", "Аванс", 1200, "Наличные", "Набережная", comment="Аванс: Ольга Кузнецова"),
    expense(9, "2025-03-20T11:00:00", "Аванс", 700, "Наличные", "Набережная", employee_id=55),
    expense(10, "2025-03-20T12:00:00", "Хозтовары", 900, "Наличные", "Набережная"),
]


def shift(id_, employee_id, name, date, status, salary, started, completed, source, start, end, expected):
    return [id_, employee_id, name, "Центр", date, status, salary, started, completed, source, start, end, expected,
            False]


SHIFTS = [
    shift(1, 21, "Иван Сидоров", "2025-03-05", "closed", 0, "2025-03-05T09:00:00", "2025-03-05T21:00:00",
          "work_schedule", 1000, 3000, 3100),
    shift(2, 21, "Иван Сидоров", "2025-03-05", "closed", 2500, None, None, "work_schedule", 0, 0, 0),
    shift(3, 22, "Ольга Кузнецова", "2025-03-06", "", 0, None, None, "work_schedule", 0, 0, 0),
    shift(4, 21, "Иван Сидоров", "2025-03-31", "active", 0, "2025-03-31T09:00:00", None, "work_schedule", 0, 0, 0),
    shift(5, None, "Кассир", "2025-03-07", "closed", 0, "2025-03-07T09:00:00", "2025-03-07T21:00:00", "", 500,
          800, 800),
    shift(6, 22, "Ольга Кузнецова", "2025-03-08", "cancelled", 1800, None, None, "work_schedule", 0, 0, 0),
]

REQUEST = {
    "worker_key": "report-query:oracle",
    "has_point": True,
    "point_id": POINT["id"],
    "point_name": POINT["name"],
    "point_external_id": POINT["external"],
    "date_from": "2025-03-01T00:00:00.000",
    "date_to": "2025-03-31T00:00:00.000",
    "inventory": INVENTORY,
    "clients": CLIENTS,
    "rentals": RENTALS,
    "repairs": REPAIRS,
    "parts": PARTS,
    "employees": EMPLOYEES,
    "cash_incomes": INCOMES,
    "point_cash_expenses": POINT_EXPENSES,
    "all_cash_expenses": ALL_EXPENSES,
    "shifts": SHIFTS,
    "cash_closing_balance": 12345.5,
    "pending_operations": 4,
    "failed_operations": 0,
    "pending_photos": 2,
    "last_cache_at": "2025-04-15T09:00:00.000Z",
    "debug_delay_ms": 0,
}


def moment(text):
    return datetime.fromisoformat(text) if text else None


def in_period(text):
    m = moment(text)
    return m is not None and START <= m < END_EXCLUSIVE


def norm(text):
    return " ".join((text or "").strip().lower().split())


def expected_figures():
    f = {}
    point_clients = [c for c in CLIENTS if (c[1] == POINT["external"]) or (c[1] is None and norm(c[2]) == norm(POINT["name"]))]
    new_clients = [c for c in point_clients if in_period(c[3])]
    f["clients_total"] = len(point_clients)
    f["clients_added"] = len(new_clients)
    f["club_cards"] = sum(1 for c in new_clients if c[4])
    f["inventory_total"] = len(INVENTORY)
    f["inventory_free"] = sum(1 for i in INVENTORY if i[0] in ("", "free"))
    f["inventory_busy"] = f["inventory_total"] - f["inventory_free"]
    f["inventory_repair"] = sum(1 for i in INVENTORY if "ремонт" in i[0].lower())

    def report_time(r):
        if r[4] in ("night", "daily", "day"):
            return r[10]
        return next(t for t in (r[12], r[10], r[13], r[11]) if t is not None)

    finished = [r for r in RENTALS if r[12] is not None]
    period_rentals = [r for r in RENTALS if r[9] != "cancelled" and in_period(report_time(r))]
    paid = [r for r in period_rentals if r[8] in ("", "paid")]
    # Rentals, not bikes: the records of one rental share its group.
    def group_of(r):
        return r[14] or "legacy:%d" % r[0]

    f["active_rentals"] = len({group_of(r) for r in RENTALS if r not in finished})
    f["late_rentals"] = sum(1 for r in RENTALS if r[12] is None and r[11] and moment(r[11]) < NOW)
    f["rental_count"] = len({group_of(r) for r in period_rentals})
    f["loyalty_rental_count"] = len({group_of(r) for r in period_rentals if r[5]})

    def client_key(r):
        if r[1] is not None:
            return "id:%d" % r[1]
        digits = re.sub(r"\D", "", r[3])
        if digits:
            return "phone:" + digits
        return "name:" + r[2].strip().lower() if r[2].strip() else ""

    counts = {}
    for r in RENTALS:
        counts[client_key(r)] = counts.get(client_key(r), 0) + 1
    f["repeat_rental_client_count"] = sum(1 for k in {client_key(r) for r in period_rentals} if k and counts[k] > 1)
    rental_revenue = sum(r[6] for r in paid)
    f["rental_revenue"] = rental_revenue

    received = returned = forfeited = held = 0.0
    forfeited_by_type = {}
    seen = set()
    for r in RENTALS:
        if r[16] <= 0 or r[14] in seen:
            continue
        seen.add(r[14])
        if in_period(r[18]):
            received += r[16]
        if r[15] == "held":
            held += r[16]
        elif r[15] == "returned" and in_period(r[19]):
            returned += r[16]
        elif r[15] == "forfeited" and in_period(r[19]):
            forfeited += r[16]
            kind = PAYMENT[r[17]]
            forfeited_by_type[kind] = forfeited_by_type.get(kind, 0) + r[16]
    f.update(deposit_received=received, deposit_returned=returned, deposit_forfeited=forfeited, deposit_held=held)
    f["night_rental_bikes"] = sum(1 for r in period_rentals if r[4] == "night")
    f["daily_rental_bikes"] = sum(1 for r in period_rentals if r[4] == "daily")

    period_repairs = [r for r in REPAIRS if r[7] != "cancelled" and in_period(r[9] or r[10] or r[8])]
    paid_repairs = [r for r in period_repairs if r[6] == "paid"]
    unpaid_repairs = [r for r in period_repairs if r[6] != "paid"]
    open_repairs = [r for r in REPAIRS if r[9] is None]
    f["open_repairs"] = len(open_repairs)
    f["repair_count"] = len(period_repairs)
    f["paid_repair_count"] = len(paid_repairs)
    f["overdue_repair_count"] = sum(1 for r in open_repairs if NOW - moment(r[8]) > timedelta(hours=72))
    hours = [int((moment(r[9]) - moment(r[8])).total_seconds() // 60) / 60.0 for r in period_repairs if r[9]]
    f["average_repair_hours"] = sum(hours) / len(hours) if hours else 0.0
    repair_paid = sum(r[1] for r in paid_repairs)
    f["repair_paid"] = repair_paid
    f["repair_unpaid"] = sum(r[1] for r in unpaid_repairs)
    prices = {p[0]: p[2] for p in PARTS}

    def shares(r):
        parts = r[3] if r[4] and r[3] > 0 else sum(prices.get(int(x), 0) for x in re.findall(r"\d+", r[13]))
        labour = r[2] if r[4] and r[2] > 0 else max(0.0, r[1] - parts)
        return labour, parts


    period_incomes = [i for i in INCOMES if in_period(i[1])]
    kinds = {i[0]: INCOME_KIND[i[2]] for i in INCOMES}
    manual = [i for i in period_incomes if kinds[i[0]] in ("part", "new_bike", "used_bike", "other")]
    deposits_in = [i for i in period_incomes if kinds[i[0]] == "deposit"]
    f["part_sales"] = sum(i[3] for i in manual if kinds[i[0]] == "part")
    f["shop_bike_sales"] = sum(i[3] for i in manual if kinds[i[0]] in ("new_bike", "used_bike"))
    f["parts_total"] = len(PARTS)
    f["parts_low"] = sum(1 for p in PARTS if p[1] <= 1)
    f["parts_retail_value"] = sum(p[1] * p[2] for p in PARTS)
    # Money taken on a repair not paid counts as its cash row; a paid repair's price holds it.
    paid_repair_keys = {str(r[0]) for r in REPAIRS if r[6] == "paid"} | {
        r[14].strip() for r in REPAIRS if r[6] == "paid" and r[14] and r[14].strip()}
    repair_money = ("repair_refund", "repair_prepayment")
    held = [i for i in period_incomes if i[10] in repair_money and (i[11] or "").strip() not in paid_repair_keys]
    f["income_total"] = rental_revenue + repair_paid + sum(i[3] for i in held) + sum(i[3] for i in manual) + forfeited
    # What was taken for work and parts: the paid repairs' shares, and each
    # prepayment held on a repair not paid by that repair's own shares.
    by_key = {}
    for r in REPAIRS:
        if r[0] > 0:
            by_key.setdefault(str(r[0]), r)
        if r[14] and r[14].strip():
            by_key.setdefault(r[14].strip(), r)
    held_work = held_parts = 0
    for i in held:
        amount = round(i[3] * 100)
        part = 0
        r = by_key.get((i[11] or "").strip())
        if r is not None and r[7] in ("cancelled", "canceled"):
            continue
        if r is not None:
            labour, parts = shares(r)
            whole = round(max(0.0, parts) * 100) + round(max(0.0, labour) * 100)
            if whole > 0:
                part = math.floor(amount * round(max(0.0, parts) * 100) / whole + 0.5)
        held_parts += part
        held_work += amount - part
    f["repair_service_paid"] = sum(shares(r)[0] for r in paid_repairs) + held_work / 100
    f["repair_parts_paid"] = sum(shares(r)[1] for r in paid_repairs) + held_parts / 100

    paid_groups = []
    for r in paid:
        group = next((g for g in paid_groups if g["key"] == r[14]), None)
        if group is None:
            group = {"key": r[14], "total": 0.0, "pay": ""}
            paid_groups.append(group)
        group["total"] += r[6]
        if r[7].strip():
            group["pay"] = r[7]
    linked = [i for i in INCOMES if i[10] == "rentals" and i[11] in {g["key"] for g in paid_groups}]

    def rental_for(kind):
        total = 0.0
        for g in paid_groups:
            mine = [i for i in linked if i[11] == g["key"]]
            s = sum(i[3] for i in mine)
            if mine and s > 0 and abs(s - g["total"]) <= 0.01:
                total += sum(i[3] for i in mine if PAYMENT[i[4]] == kind)
            elif PAYMENT[g["pay"]] == kind:
                total += g["total"]
        return total

    def income_for(kind):
        return (sum(i[3] for i in manual if PAYMENT[i[4]] == kind) + rental_for(kind) +
                sum(r[1] for r in paid_repairs if PAYMENT[r[5]] == kind) +
                sum(i[3] for i in held if PAYMENT[i[4]] == kind) + forfeited_by_type.get(kind, 0))

    employee_ids = {e[0] for e in EMPLOYEES}
    employee_names = [norm(e[1]) for e in EMPLOYEES]

    def period_expenses(rows):
        def held_refund(e):
            return bool((e[11] or "").strip()) and (e[11] or "").strip() not in paid_repair_keys
        return [e for e in rows if (e[10] not in repair_money or held_refund(e)) and in_period(e[1])]

    def advance_of_point(e):
        if e[7] is not None:
            return e[7] in employee_ids
        for clue in (e[15], e[8], e[4]):
            text = norm(clue)
            if text and any(text == n or n in text for n in employee_names):
                return True
        return norm(e[6]) == norm(POINT["name"]) and norm(e[6]) != ""

    kind_of = {e[0]: EXPENSE_KIND[e[2]] for e in ALL_EXPENSES}
    scope = [e for e in period_expenses(POINT_EXPENSES) if kind_of[e[0]] != "advance"] + [
        e for e in period_expenses(ALL_EXPENSES) if kind_of[e[0]] == "advance" and advance_of_point(e)]
    advances = [e for e in scope if kind_of[e[0]] == "advance"]
    f["expense_total"] = sum(e[3] for e in scope if kind_of[e[0]] not in ("encashment", "deposit_return"))
    f["cash_income_total"] = income_for("cash")
    f["cash_expense_total"] = sum(e[3] for e in scope if PAYMENT[e[5]] == "cash")
    f["cash_movement_outside_revenue"] = sum(i[3] for i in deposits_in if PAYMENT[i[4]] == "cash") - \
        forfeited_by_type.get("cash", 0)
    f["cash_closing_balance"] = REQUEST["cash_closing_balance"]
    f["encashment_total"] = sum(e[3] for e in scope if kind_of[e[0]] == "encashment")
    f["payroll_advance_total"] = sum(e[3] for e in advances)
    names_by_id = {e[0]: e[1] for e in EMPLOYEES}
    lines = {}
    for e in advances:
        if e[7] in names_by_id:
            name = names_by_id[e[7]]
        elif ":" in e[4]:
            name = e[4].split(":", 1)[1].strip()
        else:
            name = "Без сотрудника"
        lines[name] = lines.get(name, 0) + e[3]
    f["payroll_advance_lines"] = sorted(([n, a] for n, a in lines.items()), key=lambda x: (-x[1], x[0].lower()))
    f["card_income_total"] = income_for("card")
    f["transfer_income_total"] = income_for("transfer")
    f["bonus_income_total"] = sum(i[3] for i in manual if PAYMENT[i[4]] == "bonus")

    period_shifts = [s for s in SHIFTS if in_period(s[8] or s[7] or s[4])]
    f["active_shifts"] = sum(1 for s in SHIFTS if s[5] == "active")
    # Shifts follow each other at a drawer: per point the first opened
    # shift's opening, the last one's expected cash, the last closed one's
    # count; a planned shift nobody opened held no drawer.
    opened_by_point = {}
    for s in sorted((s for s in period_shifts if s[7]), key=lambda s: s[7]):
        opened_by_point.setdefault(s[3].strip().lower(), []).append(s)
    f["shift_cash_start"] = sum(shifts[0][10] for shifts in opened_by_point.values())
    f["shift_cash_expected"] = sum(shifts[-1][12] for shifts in opened_by_point.values())
    f["shift_cash_end"] = sum(next((s[11] for s in reversed(shifts) if s[5] != "active"), 0)
                              for shifts in opened_by_point.values())
    salary_by_id = {e[0]: e[2] for e in EMPLOYEES}
    kept = {}
    for s in period_shifts:
        if s[9] != "work_schedule" or s[5] in ("cancelled", "active"):
            continue
        amount = s[6] if s[6] > 0 else salary_by_id.get(s[1], 0)
        if amount <= 0:
            continue
        key = (s[4], s[3].lower(), s[2].lower())
        kept[key] = max(kept.get(key, 0), amount)
    by_id = {e[0]: e for e in EMPLOYEES}
    by_name = {norm(e[1]): e for e in EMPLOYEES}

    def employee(id_, name):
        return by_id.get(id_) or by_name.get(norm(name))

    pay = sum(kept.values())
    for r in paid_repairs:
        e = employee(r[11], r[12])
        if e:
            labour, parts = shares(r)
            pay += labour * (e[3] or 50) / 100 + parts * (e[4] or 10) / 100
    for i in period_incomes:
        e = employee(i[6], i[8])
        if not e:
            continue
        if kinds[i[0]] == "part":
            pay += i[3] * (e[4] or 10) / 100
        elif kinds[i[0]] == "used_bike":
            pay += i[3] * 10 / 100
        elif kinds[i[0]] == "new_bike":
            pay += i[3] * 5 / 100
    f["shift_salary_accrued"] = pay
    f["pending_operations"] = 4
    f["failed_operations"] = 0
    f["pending_photos"] = 2

    minutes = int((END_EXCLUSIVE - START).total_seconds() // 60)
    groups = {}
    category_of = {}
    for status, category, id_ in INVENTORY:
        name = category.strip() or "Без категории"
        groups.setdefault(name, {"count": 0, "busy": 0})["count"] += 1
        category_of[id_] = name
    for r in RENTALS:
        category = category_of.get(r[21]) or r[22].strip()
        if not category or category not in groups:
            continue
        start = moment(r[10] or r[13])
        end = moment(r[12] or r[11]) or NOW
        s, e = max(start, START), min(end, END_EXCLUSIVE)
        if s < e:
            groups[category]["busy"] += int((e - s).total_seconds() // 60)
    loads = []
    for name, g in groups.items():
        capacity = minutes / 60.0 * g["count"]
        busy = min(g["busy"] / 60.0, capacity)
        load = busy / capacity * 100 if capacity > 0 else 0
        loads.append([name, g["count"], load, 100 - load, busy, capacity - busy])
    f["category_loads"] = sorted(loads, key=lambda x: (-x[1], x[0].lower()))
    f["point_name"] = POINT["name"]
    f["period_title"] = "Период"
    f["date_from"] = "2025-03-01T00:00:00.000"
    f["date_to"] = "2025-03-31T00:00:00.000"
    f["last_cache_at"] = REQUEST["last_cache_at"]
    return f


def close(a, b):
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        return abs(a - b) <= 1e-9
    return a == b


def main():
    harness = sys.argv[1]
    answer = subprocess.run([harness], input=json.dumps({"request": REQUEST, "now": "2025-04-15T09:00:00Z"}),
                            capture_output=True, text=True, check=True)
    snapshot = json.loads(answer.stdout)
    expected = expected_figures()
    failures = [(key, snapshot.get(key), value) for key, value in expected.items() if not close(snapshot.get(key), value)]
    missing = [key for key in snapshot if key not in expected and key != "operator_name"]
    for key, got, want in failures:
        print("%s: snapshot %r, oracle %r" % (key, got, want))
    if missing:
        print("figures the oracle does not check: %s" % missing)
    if failures or missing:
        sys.exit(1)
    print("report snapshot oracle: %d figures agree" % len(expected))


if __name__ == "__main__":
    main()
