#!/usr/bin/env python3
"""Recomputes the month and point rows of the financial workbook from the
cached cash operations of a main database file, independently of the
application, for the reader's test to compare with.

Usage: financial_workbook_oracle.py DB FROM TO POINT_REFERENCE POINT_NAME
Prints {"months": [...], "points": [...]} with every amount in kopecks.
Local time is the process's (the test sets TZ). Reads the moment forms the
test's rows use: plain days, and times with or without a zone.
"""
import datetime
import json
import re
import sqlite3
import sys
import time
from decimal import Decimal, ROUND_HALF_UP

time.tzset()

BUSINESS_WIDE = "Общие расходы бизнеса"


def key(text):
    return re.sub(r"\s+", " ", text.strip().lower())


def text_form(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return json.dumps(value)
    if isinstance(value, str):
        return value
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def local_midnight(day):
    return datetime.datetime(day.year, day.month, day.day).astimezone()


def read_moment(value):
    text = text_form(value).strip()
    m = re.fullmatch(r"(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2}):(\d{2})(Z|[+-]\d{2}:\d{2})?)?", text)
    if not m:
        return None
    y, mo, d = int(m[1]), int(m[2]), int(m[3])
    if m[4] is None:
        return local_midnight(datetime.date(y, mo, d))
    naive = datetime.datetime(y, mo, d, int(m[4]), int(m[5]), int(m[6]))
    if m[7] is None:
        return naive.astimezone()
    if m[7] == "Z":
        return naive.replace(tzinfo=datetime.timezone.utc).astimezone()
    sign = 1 if m[7][0] == "+" else -1
    offset = datetime.timedelta(hours=int(m[7][1:3]), minutes=int(m[7][4:6])) * sign
    return naive.replace(tzinfo=datetime.timezone(offset)).astimezone()


def first_readable(*values):
    for value in values:
        moment = read_moment(value)
        if moment is not None:
            return moment
    return None


def kopecks(value):
    if value is None or isinstance(value, bool):
        return 0
    text = text_form(value).strip().replace(",", ".")
    try:
        return abs(int((Decimal(text) * 100).quantize(Decimal(1), rounding=ROUND_HALF_UP)))
    except Exception:
        return 0


def present(payload, *names):
    for name in names:
        if payload.get(name) is not None:
            return payload[name]
    return None


def first_non_empty(*values):
    for value in values:
        text = text_form(value).strip()
        if text:
            return text
    return ""


def deletion_word(value):
    word = text_form(value).strip().lower()
    return word in ("delete", "deleted", "removed") or "удал" in word


def flag(value):
    if isinstance(value, bool):
        return value
    if isinstance(value, (int, float)):
        return value != 0
    return text_form(value).strip().lower() in ("1", "true", "yes", "да")


PERIOD_KEYS = ("accounting_period", "expense_period", "period_date", "payroll_period_start", "period_from",
               "accrual_period")


def source_row(row):
    entity_id, payload_text, operation, changed_at, business_date = row
    try:
        payload = json.loads(payload_text) if payload_text is not None else {}
    except ValueError:
        payload = {}
    if not isinstance(payload, dict):
        payload = {}
    created = first_readable(payload.get("created_at"), payload.get("inserted_at"), changed_at)
    operation_at = first_readable(payload.get("date"), business_date, payload.get("occurred_at")) or created \
        or local_midnight(datetime.date(1970, 1, 1))
    period_at, basis = operation_at, "Дата операции"
    for name in PERIOD_KEYS:
        moment = read_moment(payload.get(name))
        if moment is not None:
            period_at, basis = moment, "Структурированный период: " + name
            break
    source_type = text_form(present(payload, "entity_type", "source_type")).strip()
    employee = first_non_empty(payload.get("employee_name"))
    return {
        "id": text_form(entity_id).strip(),
        "operation_date": operation_at.date(),
        "created": created,
        "type": text_form(payload.get("type")),
        "amount": kopecks(present(payload, "amount", "original_amount", "final_amount")),
        "category": text_form(payload.get("category")).strip(),
        "subcategory": first_non_empty(payload.get("subcategory"), payload.get("category_code"), source_type),
        "point_id": text_form(payload.get("point_id")).strip(),
        "point": first_non_empty(payload.get("point_name")),
        "employee": employee,
        "counterparty": first_non_empty(payload.get("counterparty"), payload.get("recipient_name"),
                                        payload.get("client_name"), employee),
        "payment_method": text_form(present(payload, "payment_method", "payment_type")).strip(),
        "comment": text_form(present(payload, "comment", "description")).strip(),
        "source_type": source_type,
        "period_date": period_at.date(),
        "basis": basis,
        "deleted": deletion_word(operation) or bool(text_form(payload.get("deleted_at")).strip())
        or flag(payload.get("deleted")) or flag(payload.get("is_deleted")) or deletion_word(payload.get("status")),
    }


WORDS = {
    "owner_in": ("внесение собственных средств", "вклад владельца", "owner contribution", "owner_contribution"),
    "owner_out": ("общие изъятия", "изъятие владельца", "owner withdrawal", "owner_withdrawal"),
    "internal": ("внутренний перевод", "перемещение между касс", "инкассац", "cash reconciliation",
                 "cash_reconciliation", "internal transfer"),
    "financing": ("кредит", "заём", "займ", "тело кредита", "финансирован", "loan principal"),
    "capex": ("покупка велосипед", "велосипеды", "велосипед \u2014", "электровелосипед", "лыжи", "сноуборд",
              "оборудован", "основное средство", "capex", "инвестиц", "крупный инструмент"),
    "payroll": ("зарплат", "аванс", "преми", "payroll", "salary_payout", "payroll_advance"),
}
BONUS_WORDS = ("bonus", "bonuses", "бонус", "бонусы", "balance", "client_balance", "баланс", "баланс клиента")


def has(text, group):
    return any(word in text for word in WORDS[group])


def payroll_period(comment):
    text = key(comment)
    stem = r"(?<![0-9A-Za-z_\u0400-\u04FF])(январ|феврал|март|апрел|ма[йя]|июн|июл|август|сентябр|октябр|ноябр|декабр)"
    return re.search(stem, text) is not None or re.search(r"(?<![0-9A-Za-z_])[0-9]{1,2}[./-][0-9]", text) is not None


def classify(s):
    type_key = key(s["type"])
    text = key(" ".join((s["category"], s["subcategory"], s["comment"], s["source_type"])))
    source_key = key(s["source_type"])
    income = type_key in ("income", "rental_deposit_receive", "deposit_receive")
    expense = type_key in ("expense", "rental_deposit_return", "deposit_return")
    corr_in = source_key.startswith("cash_correction_income_")
    corr_out = source_key.startswith("cash_correction_expense_")
    realloc = source_key.startswith("shop_sale_correction_reallocation_") or \
        source_key == "shop_sale_correction_reallocated_payment"
    sale_corr = source_key in ("shop_sale_correction_top_up", "shop_sale_correction_refund",
                               "shop_sale_correction_bonus_reversal")
    inflow = corr_in or (not corr_out and income)
    outflow = corr_out or (not corr_in and expense)
    if s["deleted"] or type_key == "reconciliation":
        w = 0
    else:
        w = -s["amount"] if expense else s["amount"]
    cash = 0 if realloc or key(s["payment_method"]) in BONUS_WORDS else w
    if realloc:
        cls = "internal"
    elif sale_corr:
        cls = "revenue"
    elif has(text, "owner_in"):
        cls = "owner_in"
    elif has(text, "owner_out"):
        cls = "owner_out"
    elif has(text, "internal") or type_key == "reconciliation":
        cls = "internal"
    elif has(text, "financing"):
        cls = "financing"
    elif outflow and has(text, "capex"):
        cls = "capex"
    elif has(text, "payroll"):
        cls = "payroll"
    elif inflow or source_key == "legacy_income":
        cls = "revenue"
    elif outflow or source_key == "legacy_expense":
        cls = "expense"
    else:
        cls = "unknown"
    pnl = w if cls in ("revenue", "expense", "payroll") and not s["deleted"] else 0
    backdated = 0
    if s["created"] is not None:
        seconds = (local_midnight(s["created"].date()) - local_midnight(s["operation_date"])).total_seconds()
        backdated = min(max(int(seconds / 86400), 0), 1000000)
    reasons = 0
    reasons += source_key == "legacy_expense"
    reasons += cls == "unknown"
    reasons += cls == "owner_in" and w < 0
    reasons += cls == "owner_out" and w > 0
    reasons += s["deleted"]
    reasons += backdated > 1
    reasons += cls == "payroll" and s["basis"] == "Дата операции" and payroll_period(s["comment"])
    return dict(s, cls=cls, cash=cash, pnl=pnl, backdated=backdated, reasons=reasons, dup="")


def mark_duplicates(rows):
    groups = {}
    for row in rows:
        if row["deleted"] or row["amount"] <= 0 or row["created"] is None:
            continue
        person = row["employee"] if row["employee"].strip() else row["counterparty"]
        k = "|".join((row["operation_date"].isoformat(), str(row["amount"]), key(row["category"]), key(person),
                      key(row["comment"])))
        groups.setdefault(k, []).append(row)
    counter = 0
    for members in groups.values():
        if len(members) < 2:
            continue
        members.sort(key=lambda r: r["created"])
        clusters, cluster = [], []
        for row in members:
            if cluster and (row["created"] - cluster[-1]["created"]).total_seconds() > 900:
                clusters.append(cluster)
                cluster = []
            cluster.append(row)
        clusters.append(cluster)
        for cluster in clusters:
            if len(cluster) >= 2:
                counter += 1
                for row in cluster:
                    row["dup"] = "DUP-%04d" % counter


def needs_review(row):
    return row["cls"] == "unknown" or row["reasons"] > 0 or row["dup"] != ""


def sums(accrual, cash):
    revenue = sum(r["pnl"] for r in accrual if r["cls"] == "revenue")
    expense = -sum(r["pnl"] for r in accrual if r["cls"] == "expense")
    payroll = -sum(r["pnl"] for r in accrual if r["cls"] == "payroll")
    inflow = sum(r["cash"] for r in cash if r["cash"] > 0)
    outflow = -sum(r["cash"] for r in cash if r["cash"] < 0)
    return {
        "revenue": revenue, "expense": expense, "payroll": payroll, "profit": revenue - expense - payroll,
        "capex": -sum(r["cash"] for r in cash if r["cls"] == "capex"),
        "internal": sum(r["cash"] for r in cash if r["cls"] == "internal"),
        "financing": sum(r["cash"] for r in cash if r["cls"] == "financing"),
        "owner": sum(r["cash"] for r in cash if r["cls"] in ("owner_in", "owner_out")),
        "inflow": inflow, "outflow": outflow, "net": sum(r["cash"] for r in cash),
    }


def main():
    db, first, last, reference, point_name = sys.argv[1:6]
    start, end = sorted((datetime.date.fromisoformat(first), datetime.date.fromisoformat(last)))
    connection = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    rows = connection.execute(
        "SELECT entity_id, payload_json, operation, changed_at, business_date FROM next_entity_cache "
        "WHERE entity_type IN ('cash_operations', 'cash/operations') "
        "ORDER BY business_date ASC, changed_at ASC, entity_id ASC").fetchall()
    operations = [classify(source_row(row)) for row in rows]
    mark_duplicates(operations)
    ref, name_key = reference.strip(), key(point_name)
    if ref or name_key:
        operations = [r for r in operations
                      if (ref and r["point_id"] == ref) or (name_key and key(r["point"]) == name_key)]
    in_range = lambda day: start <= day <= end
    period = [r for r in operations if in_range(r["operation_date"]) or in_range(r["period_date"])]
    months = []
    month = datetime.date(start.year, start.month, 1)
    while month <= datetime.date(end.year, end.month, 1):
        same = lambda day: (day.year, day.month) == (month.year, month.month)
        live = [r for r in operations if not r["deleted"]]
        s = sums([r for r in live if in_range(r["period_date"]) and same(r["period_date"])],
                 [r for r in live if in_range(r["operation_date"]) and same(r["operation_date"])])
        review = [r for r in period if same(r["operation_date"])]
        months.append([month.isoformat(), s["revenue"], s["expense"], s["payroll"], s["profit"], s["capex"],
                       s["internal"], s["financing"], s["owner"], s["inflow"], s["outflow"],
                       s["inflow"] - s["outflow"], sum(map(needs_review, review)),
                       sum(r["backdated"] > 1 for r in review), sum(r["dup"] != "" for r in review)])
        month = datetime.date(month.year + month.month // 12, month.month % 12 + 1, 1)
    names = {r["point"].strip() or BUSINESS_WIDE for r in operations}
    if point_name.strip():
        names.add(point_name.strip())
    points = []
    for name in sorted(names, key=lambda n: n.encode("utf-16-be")):
        wide = name == BUSINESS_WIDE
        own = [r for r in operations if (r["point"].strip() == "" if wide else r["point"].strip() == name)]
        live = [r for r in own if not r["deleted"]]
        s = sums([r for r in live if in_range(r["period_date"])], [r for r in live if in_range(r["operation_date"])])
        own_ids = {id(r) for r in own}
        own_period = [r for r in period if id(r) in own_ids]
        points.append([name, s["revenue"], s["expense"], s["payroll"], s["profit"], s["capex"], s["net"],
                       sum(map(needs_review, own_period)), BUSINESS_WIDE if wide else "Точка"])
    print(json.dumps({"months": months, "points": points}, ensure_ascii=False))


main()
