#!/usr/bin/env python3
"""Computes a month's local payroll rows on its own and compares them with
the application's.

Seeds a busy month (a fixed seed, so a failure repeats): schedule shifts
(two on one day, cancelled, still open, planned for tomorrow, cash shifts
that are not from the schedule), paid and unpaid repairs with explicit
splits (parts above the price among them), part and bike sales with a
repeated local row, advances with repeated and legacy twin rows, and salary
payouts dated the 1st of a month with and without a link. The rows follow
the payroll rules: the employee's rates, 50 % and 10 % when a percentage is
missing, 10 % of used-bike and 5 % of new-bike sales, a payout on the 1st
without a link counting for the month before.
"""

import datetime
import json
import random
import subprocess
import sys

MONTH = (2026, 10)
TODAY = datetime.date(2026, 10, 20)
NAMES = ["Иван Петров", "Ольга Смирнова", "Павел Егоров", "Анна Кузнецова", "Сергей Волков", "Мария Орлова"]


def norm(text):
    return " ".join((text or "").split()).lower()


def belongs(employee, record_id, record_name):
    if record_id is not None and record_id == employee["id"]:
        return True
    own = norm(employee["name"])
    return bool(own) and own == norm(record_name)


def parse_day(text):
    try:
        return datetime.date.fromisoformat(text)
    except (TypeError, ValueError):
        return None


def in_month(day):
    return day is not None and (day.year, day.month) == MONTH


def some_day(rng, spread=0):
    base = datetime.date(MONTH[0], MONTH[1], 1)
    return base + datetime.timedelta(days=rng.randint(-spread, 30 + spread))


def name_of(rng, employee):
    name = employee["name"]
    return rng.choice([name, name.upper(), "  " + name.replace(" ", "   ") + " "])


def seed(rng):
    employees = []
    for i, name in enumerate(NAMES, start=1):
        employees.append({
            "id": i,
            "name": name,
            "salary_per_shift": rng.choice([1000, 1500, 2200.5]),
            "repair_percent": rng.choice([0, 0, 30, 45.5]),
            "parts_percent": rng.choice([0, 0, 5, 12]),
            "point_name": rng.choice(["Центр", "Парк"]),
        })
    shifts, repairs, incomes, expenses = [], [], [], []
    next_id = 1
    for e in employees:
        for _ in range(rng.randint(8, 20)):
            day = some_day(rng, 3)
            shift = {"id": next_id, "date": day.isoformat(),
                     "status": rng.choice(["planned"] * 4 + ["closed"] * 3 + ["cancelled", "active", "deleted", "open"]),
                     "schedule_source": rng.choice(["work_schedule"] * 5 + [""])}
            if rng.random() < 0.8:
                shift["employee_id"] = e["id"]
            else:
                shift["employee_name"] = name_of(rng, e)
            shifts.append(shift)
            if rng.random() < 0.2:  # the same day twice
                twin = dict(shift)
                twin["id"] = next_id + 100000
                shifts.append(twin)
            next_id += 1
        for _ in range(rng.randint(3, 12)):
            price = rng.choice([1500, 2500, 4000, 800])
            repair = {"id": next_id, "price": price, "client_name": "Клиент %d" % next_id,
                      "payment_status": rng.choice(["paid", "оплачено", "unpaid"]),
                      "status": rng.choice(["done", "ready", "in_work"]),
                      "created_at": some_day(rng, 5).isoformat() + "T10:00:00"}
            if repair["status"] == "done" and rng.random() < 0.7:
                repair["closed_at"] = some_day(rng, 5).isoformat() + "T18:00:00"
            if rng.random() < 0.6:
                repair["amount_split_explicit"] = True
                repair["parts_amount"] = rng.choice([0, 300, 1200, 5000])
            if rng.random() < 0.8:
                repair["employee_id"] = e["id"]
            else:
                repair["admin_name"] = name_of(rng, e)
            repairs.append(repair)
            next_id += 1
        for _ in range(rng.randint(3, 10)):
            category = rng.choice(["Магазин: аксессуары", "Магазин: старый велосипед", "Магазин: новый велосипед",
                                   "Прокат", "Запчасти"])
            income = {"id": next_id, "date": some_day(rng, 3).isoformat(), "category": category,
                      "comment": rng.choice(["", "Бонус сотрудника 10%."]),
                      "amount": rng.choice([500, 1200, 20000, 40000]), "employee_id": e["id"]}
            if rng.random() < 0.3:
                income["local_income_id"] = "inc-%d" % next_id
                twin = dict(income)
                twin["id"] = 0
                twin["local_state"] = "pending_create"
                incomes.append(twin)  # the queued copy first, then the confirmed row
            incomes.append(income)
            next_id += 1
        for _ in range(rng.randint(2, 6)):
            advance = {"id": next_id, "date": some_day(rng, 2).isoformat(), "category": "Аванс",
                       "amount": rng.choice([100, 250]), "employee_id": e["id"], "point_name": "Центр"}
            roll = rng.random()
            if roll < 0.3:
                advance["local_expense_id"] = "adv-%d" % next_id
                expenses.append(dict(advance, id=next_id + 200000))  # the same operation twice
            elif roll < 0.5:
                bound = dict(advance, id=next_id + 300000, shift_id="shift-%d" % next_id, shift_date=advance["date"])
                expenses.append(bound)  # a legacy twin bound to a shift
            expenses.append(advance)
            next_id += 1
        for day, linked in ((datetime.date(2026, 11, 1), False), (datetime.date(2026, 10, 1), False),
                            (datetime.date(2026, 10, 1), True), (some_day(rng), False)):
            if rng.random() < 0.5:
                continue
            payout = {"id": next_id, "date": day.isoformat(), "category": rng.choice(["Аванс", "Зарплата"]),
                      "comment": "Зарплата", "amount": rng.choice([300, 700]), "employee_id": e["id"],
                      "point_name": "Центр"}
            if linked:
                payout["entity_type"] = "salary_payout"
                payout["entity_id"] = "payout-%d" % next_id
            expenses.append(payout)
            next_id += 1
    # A shift-bound expense without employee: it is the shift employee's.
    expenses.append({"id": next_id, "date": "2026-10-12", "category": "Аванс", "amount": 900, "point_name": "Центр",
                     "actor_name": NAMES[0], "shift_id": "shift-x", "shift_date": "2026-10-12",
                     "shift_employee_id": 2})
    return {"month": "%04d-%02d" % MONTH, "today": TODAY.isoformat(), "employees": employees, "shifts": shifts,
            "repairs": repairs, "incomes": incomes, "expenses": expenses}


def dedupe_incomes(rows):
    kept, order, anonymous = {}, [], 0
    for row in rows:
        local = (row.get("local_income_id") or "").strip()
        if local:
            key = "operation:" + local
        elif row["id"] != 0:
            key = "record:%d" % row["id"]
        else:
            key = "anonymous:%d" % anonymous
            anonymous += 1
        if key not in kept:
            kept[key] = row
            order.append(key)
        elif (kept[key].get("local_state") or "").strip() and not (row.get("local_state") or "").strip():
            kept[key] = row
    return [kept[k] for k in order]


def expense_owner(row):
    if row.get("employee_id") is None and (row.get("shift_id") or "").strip() and \
            (row.get("shift_employee_id") is not None or norm(row.get("shift_employee_name"))):
        return row.get("shift_employee_id"), row.get("shift_employee_name", "")
    return row.get("employee_id"), row.get("actor_name", "")


def is_payout(row):
    if row.get("entity_type") == "salary_payout":
        return True
    if "зарплат" in norm(row["category"]):
        return True
    comment = norm(row.get("comment"))
    return comment == "зарплата" or comment.startswith("выплата зарплаты")


def group_key(row, date_text):
    local = (row.get("local_expense_id") or "").strip()
    if local:
        return "operation:" + local
    day = parse_day(date_text)
    return "legacy:%s|%s|%d|%s|%s" % (row.get("employee_id", ""), day.isoformat() if day else date_text.strip(),
                                      round(row["amount"] * 100), norm(row["category"]), norm(row.get("point_name")))


def has_shift(row):
    return bool((row.get("shift_id") or "").strip())


def paid_out(own):
    groups = {}
    for row in own:
        if not is_payout(row):
            continue
        text = row["shift_date"] if has_shift(row) and row.get("shift_date") else row["date"]
        linked = row.get("entity_type") and row.get("entity_id")
        day = parse_day(text)
        if not linked and day is not None and day.day == 1:
            text = (day - datetime.timedelta(days=1)).isoformat()
        if in_month(parse_day(text)):
            groups.setdefault(group_key(row, text), []).append(row)
    return sum(g[0]["amount"] if k.startswith("operation:") else sum(r["amount"] for r in g)
               for k, g in groups.items())


def advances(own):
    groups = {}
    for row in own:
        if is_payout(row) or "аванс" not in norm(row["category"]) or not in_month(parse_day(row["date"])):
            continue
        text = row["shift_date"] if has_shift(row) and row.get("shift_date") else row["date"]
        groups.setdefault(group_key(row, text), []).append(row)
    total = 0
    for key, group in groups.items():
        if key.startswith("operation:"):
            total += group[0]["amount"]
            continue
        mixed = any(has_shift(r) for r in group) and any(not has_shift(r) for r in group)
        total += sum(r["amount"] for r in group if not mixed or not has_shift(r))
    return total


def expected_rows(month):
    incomes = [i for i in dedupe_incomes(month["incomes"]) if in_month(parse_day(i["date"]))]
    rows = []
    for e in month["employees"]:
        days = set()
        for s in month["shifts"]:
            day = parse_day(s["date"])
            if not belongs(e, s.get("employee_id"), s.get("employee_name", "")):
                continue
            if s.get("schedule_source") != "work_schedule" or day is None or day > TODAY or not in_month(day):
                continue
            if s["status"] in ("cancelled", "deleted", "active", "open"):
                continue
            days.add(day)
        service = parts = 0.0
        for r in month["repairs"]:
            if not belongs(e, r.get("employee_id"), r.get("admin_name", "")):
                continue
            if r["payment_status"] not in ("paid", "оплачено") or r["status"] not in ("done", "ready"):
                continue
            if not in_month(parse_day((r.get("closed_at") or r["created_at"])[:10])):
                continue
            price = max(r["price"], 0)
            share = min(max(r.get("parts_amount", 0) if r.get("amount_split_explicit") else 0, 0), price)
            service += price - share
            parts += share
        used = new = part_sales = 0.0
        for i in incomes:
            if not belongs(e, i.get("employee_id"), i.get("actor_name", "")):
                continue
            text = (i["category"] + " " + i.get("comment", "")).strip().lower()
            is_used = "стар" in text and "велосипед" in text
            is_new = "нов" in text and "велосипед" in text
            if is_used:
                used += i["amount"]
            if is_new:
                new += i["amount"]
            if not is_used and not is_new and any(w in text for w in ("запчаст", "part", "товар", "магазин", "продаж")):
                part_sales += i["amount"]
        own = [x for x in month["expenses"] if belongs(e, *expense_owner(x))]
        repair_percent = e["repair_percent"] if e["repair_percent"] > 0 else 50
        parts_percent = e["parts_percent"] if e["parts_percent"] > 0 else 10
        row = {"employee_id": e["id"], "shift_days": len(days), "shifts_amount": len(days) * e["salary_per_shift"],
               "repair_bonus": service * repair_percent / 100, "parts_basis": parts + part_sales,
               "parts_bonus": (parts + part_sales) * parts_percent / 100,
               "bike_bonus": used * 10 / 100 + new * 5 / 100, "advances": advances(own), "paid_out": paid_out(own)}
        gross = row["shifts_amount"] + row["repair_bonus"] + row["parts_bonus"] + row["bike_bonus"]
        row["payable"] = max(gross - row["advances"] - row["paid_out"], 0)
        rows.append(row)
    return rows


def main():
    harness = sys.argv[1]
    failures = 0
    for case in range(12):
        rng = random.Random(4100 + case)
        month = seed(rng)
        answer = subprocess.run([harness], input=json.dumps(month, ensure_ascii=False).encode("utf-8"),
                                capture_output=True, check=True)
        got = json.loads(answer.stdout)
        want = expected_rows(month)
        if len(got) != len(want):
            print("case %d: %d rows, expected %d" % (case, len(got), len(want)))
            failures += 1
            continue
        for g, w in zip(got, want):
            for key, value in w.items():
                if abs(float(g[key]) - float(value)) > 1e-6:
                    print("case %d employee %d %s: %s, expected %s" % (case, w["employee_id"], key, g[key], value))
                    failures += 1
    if failures:
        sys.exit(1)
    print("payroll rows agree on 12 seeded months")


if __name__ == "__main__":
    main()
