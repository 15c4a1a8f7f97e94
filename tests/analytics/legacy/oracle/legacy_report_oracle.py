#!/usr/bin/env python3
"""Oracle of the legacy report figures: writes legacy cache files (with and
without the optional columns), computes the expected figures from the rows
by the report rules, runs the harness on each file and compares."""

import math
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

NOW = "2024-03-07T15:00:00"
TODAY = NOW[:10]
CASH = {"cash", "Наличные"}
CARD = {"card", "Карта"}
TRANSFER = {"transfer", "Перевод"}
PAID = ("paid", "оплачен", "оплачено", "closed")


def create(path, full):
    db = sqlite3.connect(path)
    expense_category = " category TEXT," if full else ""
    rental_extra = " deleted_at TEXT, local_state TEXT," if full else ""
    income_entity = " entity_type TEXT, entity_id TEXT," if full else ""
    db.executescript(f"""
        CREATE TABLE clients (id INTEGER, name TEXT, cached_at TEXT);
        CREATE TABLE inventory_cache (id INTEGER, point_name TEXT, status TEXT, cached_at TEXT);
        CREATE TABLE rental_cache (id INTEGER, point_name TEXT, status TEXT, tariff_type TEXT, start_time TEXT,
            end_time TEXT, closed_at TEXT, created_at TEXT, price REAL, has_card INTEGER,{rental_extra}
            cached_at TEXT);
        CREATE TABLE repair_cache (id INTEGER, point_name TEXT, price REAL, payment_status TEXT, status TEXT,
            employee_id INTEGER, parts_ids TEXT, created_at TEXT, closed_at TEXT, cached_at TEXT);
        CREATE TABLE parts_cache (id INTEGER, point_name TEXT, quantity, selling_price, cached_at TEXT);
        CREATE TABLE income_cache (id INTEGER, point_name TEXT, amount, payment_type TEXT, category TEXT,
            comment TEXT, employee_id INTEGER, date TEXT,{income_entity} cached_at TEXT);
        CREATE TABLE expense_cache (id INTEGER, point_name TEXT, amount, payment_type TEXT,{expense_category}
            comment TEXT, employee_id INTEGER, date TEXT, cached_at TEXT);
        CREATE TABLE shifts_cache (id INTEGER, point_name TEXT, status TEXT, employee_id INTEGER, date TEXT,
            cash_start, cash_expected, cash_end, cached_at TEXT, started_at TEXT, completed_at TEXT);
        CREATE TABLE outbox_operations (id INTEGER, status TEXT);
        CREATE TABLE client_photo_outbox (id INTEGER, status TEXT);
    """)
    if full:
        db.executescript("""
            CREATE TABLE employees_cache (id INTEGER, name TEXT, point_name TEXT, salary_per_shift,
                repair_percent, parts_percent);
            INSERT INTO employees_cache VALUES (1, 'Анна', 'Центр', 1000, 40, 10), (2, 'Борис', 'Заречье', 800, 0, 0);
        """)
    points = ["Центр", "Заречье"]
    rows = {"inventory": [], "rentals": [], "repairs": [], "incomes": [], "expenses": [], "shifts": [],
            "parts": [], "income_repairs": {}}
    statuses = ["free", None, "", "rented", "repair", "в ремонте"]
    for n in range(24):
        r = (n, points[n % 2], statuses[n % len(statuses)], f"2024-03-0{1 + n % 7}T10:00:00")
        db.execute("INSERT INTO inventory_cache VALUES (?, ?, ?, ?)", r)
        rows["inventory"].append(r)
    rental_statuses = ["closed", "active", "rented", "cancelled", "deleted", "открыт", "closed"]
    tariffs = ["hourly", "night", "day", "сутки"]
    for n in range(40):
        day = 1 + n % 7
        status = rental_statuses[n % len(rental_statuses)]
        start = f"2024-03-0{day}T{8 + n % 10:02d}:00:00"
        end = f"2024-03-0{day}T{9 + n % 10:02d}:30:00" if n % 5 else ""
        closed = end if status == "closed" else None
        r = {"id": n, "point_name": points[n % 2], "status": status, "tariff_type": tariffs[n % 4],
             "start_time": start, "end_time": end, "closed_at": closed, "created_at": start,
             "price": 100.5 * (n % 6), "has_card": n % 3 == 0}
        if full:
            r["deleted_at"] = "2024-03-05" if n % 11 == 0 else None
            r["local_state"] = "pending_delete" if n % 13 == 0 else ""
        cols = list(r.keys())
        db.execute(f"INSERT INTO rental_cache ({', '.join(cols)}) VALUES ({', '.join('?' * len(cols))})",
                   [r[c] for c in cols])
        rows["rentals"].append(r)
    db.executescript("INSERT INTO parts_cache VALUES (5, 'Центр', 1, 500, '2024-03-06T09:00:00'),"
                     " (6, 'Центр', 4, '25.5', NULL), (7, 'Заречье', 0, 100, NULL);")
    rows["parts"] = [(5, "Центр", 1, 500.0), (6, "Центр", 4, 25.5), (7, "Заречье", 0, 100.0)]
    pay = ["paid", "unpaid", "оплачено", "closed", "pending"]
    for n in range(15):
        day = 1 + n % 7
        r = {"id": n + 1, "point_name": points[n % 2], "price": 700.0 + 50 * n, "payment_status": pay[n % 5],
             "status": "done", "employee_id": 1 + n % 3, "parts_ids": "5" if n % 2 else "",
             "created_at": f"2024-03-0{day}T09:00:00", "closed_at": f"2024-03-0{day}T12:00:00"}
        cols = list(r.keys())
        db.execute(f"INSERT INTO repair_cache ({', '.join(cols)}) VALUES ({', '.join('?' * len(cols))})",
                   [r[c] for c in cols])
        rows["repairs"].append(r)
    income_kinds = [("Наличные", "Прокат", ""), ("Карта", "Прокат", ""), ("Перевод", "Ремонт", ""),
                    ("Наличные", "запчасти", ""), ("card", "продажа", "велосипед б/у"), ("cash", "Прокат", ""),
                    ("Карта", "Ремонт", "")]
    for n in range(30):
        day = 1 + n % 7
        payment, category, comment = income_kinds[n % len(income_kinds)]
        date = f"2024-03-0{day}" if n % 4 else ""
        cached = f"2024-03-0{day}T20:00:00"
        r = (n, points[n % 2], 10.25 * (n + 1), payment, category, comment, 1 + n % 2, date, cached)
        cols = ["id", "point_name", "amount", "payment_type", "category", "comment", "employee_id", "date",
                "cached_at"]
        values = list(r)
        if full and category == "Ремонт":
            # Money taken on a repair of the same point (ids 1..14 keep the
            # income's point), paid or not.
            repair = 1 + n % 14
            cols += ["entity_type", "entity_id"]
            values += ["repair_prepayment", str(repair)]
            rows["income_repairs"][n] = repair
        db.execute(f"INSERT INTO income_cache ({', '.join(cols)}) VALUES ({', '.join('?' * len(cols))})", values)
        rows["incomes"].append(r)
    expense_kinds = [("Наличные", "Хозтовары", None), ("Наличные", "Инкассация", None), ("card", "Аванс", 1),
                     ("Наличные", "Аванс", 2), ("Карта", "Хозтовары", None)]
    for n in range(20):
        day = 1 + n % 7
        payment, category, employee = expense_kinds[n % len(expense_kinds)]
        values = [n, points[n % 2], 5.5 * (n + 1), payment] + ([category] if full else []) + \
            ["", employee, f"2024-03-0{day}", None]
        db.execute(f"INSERT INTO expense_cache VALUES ({', '.join('?' * len(values))})", values)
        rows["expenses"].append((n, points[n % 2], 5.5 * (n + 1), payment, category, employee,
                                 f"2024-03-0{day}"))
    shift_statuses = ["closed", "active", "cancelled", "closed"]
    for n in range(12):
        day = f"2024-03-{1 + n % 9:02d}"
        r = (n, points[n % 2], shift_statuses[n % 4], 1 + n % 3, day, 100 * n, 110 * n, 120 * n, None)
        db.execute("INSERT INTO shifts_cache VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL)", r)
        rows["shifts"].append(r)
    db.executescript("INSERT INTO outbox_operations VALUES (1, 'Pending'), (2, 'Failed');"
                     "INSERT INTO client_photo_outbox VALUES (1, 'Pending');"
                     "INSERT INTO clients VALUES (1, 'А', '2024-03-07T21:00:00');")
    db.commit()
    db.close()
    return rows


def in_period(day, period):
    lo, hi = period
    if lo is None and hi is None:
        return True
    if not day:
        return False
    return (lo is None or day >= lo) and (hi is None or day <= hi)


def text_in_period(day, period):
    """The SQL text range: the first ten characters compared as text."""
    lo, hi = period
    day = (day or "")[:10]
    return (lo is None or day >= lo) and (hi is None or day <= hi)


def expected(rows, full, period, point):
    def at(p):
        return not point or p == point

    e = {}
    inv = [r for r in rows["inventory"] if at(r[1])]
    e["inventory_total"] = len(inv)
    e["inventory_free"] = sum(1 for r in inv if (r[2] if r[2] is not None else "free") in ("free", "available", ""))
    e["inventory_busy"] = sum(1 for r in inv if (r[2] or "") not in ("free", "available", ""))
    e["inventory_repair"] = sum(1 for r in inv if (r[2] or "").lower() in ("repair", "maintenance", "service",
                                                                            "broken") or "ремонт" in (r[2] or ""))

    def deleted(r):
        s = (r["status"] or "").lower()
        if s in ("delete", "deleted", "removed") or "delete" in s or "удал" in s:
            return True
        if full and (r.get("deleted_at") or ""):
            return True
        if full and ((r.get("local_state") or "").lower() in ("delete", "deleted", "removed", "pending_delete")
                     or "delete" in (r.get("local_state") or "").lower()):
            return True
        return False

    def active(r):
        s = r["status"] or ""
        return s.lower() in ("active", "open", "started", "rented") or "актив" in s or "откры" in s

    live = [r for r in rows["rentals"] if at(r["point_name"]) and not deleted(r)]
    e["active_rentals"] = sum(1 for r in live if active(r))
    e["late_rentals"] = sum(1 for r in live if active(r) and r["end_time"] and r["end_time"] < NOW)

    def moment(r):
        order = ["start_time", "created_at", "end_time", "closed_at"] \
            if r["tariff_type"].strip().lower() in ("night", "daily", "day") \
            else ["closed_at", "end_time", "start_time", "created_at"]
        for c in order:
            if r[c]:
                return r[c][:10]
        return None

    period_rentals = [r for r in live if r["status"].lower() not in ("cancelled", "canceled")
                      and in_period(moment(r), period)]
    e["rental_count"] = len(period_rentals)
    e["rental_revenue"] = sum(r["price"] for r in period_rentals)
    e["loyalty_rental_count"] = sum(1 for r in period_rentals if r["has_card"])

    parts = [r for r in rows["parts"] if at(r[1])]
    e["parts_total"] = len(parts)
    e["parts_low"] = sum(1 for r in parts if r[2] <= 1)
    e["parts_retail_value"] = sum(r[2] * r[3] for r in parts)

    shifts = [r for r in rows["shifts"] if at(r[1])]
    ranged = [r for r in shifts if text_in_period(r[4], period)]
    e["shift_cash_start"] = sum(r[5] for r in ranged)
    e["shift_cash_expected"] = sum(r[6] for r in ranged)
    e["shift_cash_end"] = sum(r[7] for r in ranged)
    e["active_shifts"] = sum(1 for r in shifts if r[2] == "active")

    repairs = [r for r in rows["repairs"] if at(r["point_name"]) and in_period(r["closed_at"][:10], period)]
    paid = [r for r in repairs if r["payment_status"] in PAID]
    e["repair_count"] = len(repairs)
    e["paid_repair_count"] = len(paid)
    e["repair_paid"] = sum(r["price"] for r in paid)
    e["repair_unpaid"] = sum(r["price"] for r in repairs if r not in paid)
    incomes = [r for r in rows["incomes"] if at(r[1]) and text_in_period(r[7] or r[8], period)]
    # What was taken on a repair not paid (any period's) is its work and
    # parts by the repair's own shares, each row's parts share rounded to the
    # kopeck, half up.
    by_id = {r["id"]: r for r in rows["repairs"] if at(r["point_name"])}
    held_work = held_parts = 0
    for r in incomes:
        repair = by_id.get(rows["income_repairs"].get(r[0]))
        if repair is None or repair["payment_status"] in PAID:
            continue
        amount = round(r[2] * 100)
        parts_k = 50000 if repair["parts_ids"] else 0
        whole = max(parts_k, round(repair["price"] * 100))
        share = (2 * amount * parts_k + whole) // (2 * whole)
        held_parts += share
        held_work += amount - share
    e["repair_parts_paid"] = sum(500.0 for r in paid if r["parts_ids"]) + held_parts / 100
    e["repair_service_paid"] = sum(r["price"] for r in paid) - sum(500.0 for r in paid if r["parts_ids"]) + \
        held_work / 100

    e["income_total"] = sum(r[2] for r in incomes)
    e["cash_income_total"] = sum(r[2] for r in incomes if r[3] in CASH)
    e["card_income_total"] = sum(r[2] for r in incomes if r[3] in CARD)
    e["transfer_income_total"] = sum(r[2] for r in incomes if r[3] in TRANSFER)

    all_expenses = [r for r in rows["expenses"] if text_in_period(r[6], period)]
    employee_points = {1: "Центр", 2: "Заречье"}
    if full:
        if point:
            mine = [r for r in all_expenses if r[1] == point and r[4] != "Аванс"]
            mine += [r for r in all_expenses if r[4] == "Аванс" and employee_points.get(r[5]) == point]
        else:
            mine = all_expenses
        e["expense_total"] = sum(r[2] for r in mine if r[4] != "Инкассация")
        e["cash_expense_total"] = sum(r[2] for r in mine if r[3] in CASH)
        e["encashment_total"] = sum(r[2] for r in mine if r[4] == "Инкассация")
        e["payroll_advance_total"] = sum(r[2] for r in mine if r[4] == "Аванс")
    else:
        mine = [r for r in all_expenses if at(r[1])]
        e["expense_total"] = sum(r[2] for r in mine)
        e["cash_expense_total"] = sum(r[2] for r in mine if r[3] in CASH)
        e["encashment_total"] = 0
        e["payroll_advance_total"] = 0

    salary = 0.0
    repair_shares = 0.0
    sale_shares = 0.0
    if full:
        employees = {1: (1000, 40, 10), 2: (800, 50, 10)}
        for r in shifts:
            if r[2] in ("cancelled", "active") or r[4] > TODAY or not text_in_period(r[4], period):
                continue
            salary += employees.get(r[3], (0, 0, 0))[0]
        for r in paid:
            emp = employees.get(r["employee_id"])
            if emp is None:
                continue
            w = 500.0 if r["parts_ids"] else 0.0
            v = max(0.0, r["price"] - w)
            repair_shares += v * emp[1] / 100 + w * emp[2] / 100
        for r in incomes:
            emp = employees.get(r[6])
            text = (r[4] + " " + r[5]).lower()
            if emp is None:
                continue
            if "велосипед" in text and "б/у" in text:
                sale_shares += r[2] * 10 / 100
            elif "запчаст" in text or "продаж" in text:
                sale_shares += r[2] * emp[2] / 100
    # The shares' sum is rounded once, to the kopeck, half up.
    e["shift_salary_accrued"] = math.floor((salary + repair_shares + sale_shares) * 100 + 0.5) / 100
    e["pending_operations"] = 1
    e["failed_operations"] = 1
    e["pending_photos"] = 1
    e["clients_total"] = 1
    e["last_cache_at"] = "2024-03-07T21:00:00"
    return e


def main():
    harness = sys.argv[1]
    env = dict(os.environ, TZ="Europe/Moscow")
    failures = 0
    periods = [(None, None), (TODAY, TODAY), ("2024-03-02", "2024-03-05"), ("2024-03-04", None)]
    with tempfile.TemporaryDirectory() as folder:
        for full in (True, False):
            path = os.path.join(folder, f"legacy_{'full' if full else 'bare'}.db")
            rows = create(path, full)
            for period in periods:
                for point in ("", "Центр", "Заречье"):
                    out = subprocess.run([harness, path, period[0] or "-", period[1] or "-", point, NOW],
                                         capture_output=True, text=True, env=env, check=True).stdout
                    got = json.loads(out)
                    for key, want in expected(rows, full, period, point).items():
                        have = got.get(key)
                        ok = abs(have - want) <= 1e-9 if isinstance(want, (int, float)) and not isinstance(
                            want, bool) else have == want
                        if not ok:
                            failures += 1
                            print(f"{os.path.basename(path)} {period} '{point}' {key}: {have} != {want}")
    if failures:
        print(f"{failures} figure(s) differ")
        return 1
    print("legacy report oracle: all figures agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
