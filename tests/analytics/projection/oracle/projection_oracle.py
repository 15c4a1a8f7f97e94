#!/usr/bin/env python3
"""Checks the daily analytics projection against its own figures.

The fixture holds rentals whose items split the total by the largest
remainder, deposits returned and forfeited, cash operations linked to rentals
and repairs, repairs with service and part lines and a duplicate, and clients
that share a phone. This script computes the daily facts of the current rows
by the projection's rules (all times are Moscow wall-clock times without a
zone, the words of the fixture classified by hand) and runs the harness given
as the first argument: after the full rebuild, and after every write of a
seeded random sequence applied incrementally, the stored daily rows must equal
both these figures and the daily totals of a fresh rebuild.
"""

import copy
import hashlib
import json
import math
import random
import re
import subprocess
import sys
from collections import OrderedDict


def hash31(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return int.from_bytes(digest[:4], "big") & 0x7FFFFFFF


def kopecks(value):
    if value is None:
        return 0
    number = float(str(value).replace(",", "."))
    return int(math.floor(abs(number) * 100 + 0.5)) * (1 if number >= 0 else -1)


def day(text):
    return text[:10] if text else None


def phone_key(text):
    digits = re.sub(r"\D", "", text or "")
    if len(digits) == 10:
        return "+7" + digits
    if len(digits) == 11 and digits[0] == "8":
        return "+7" + digits[1:]
    if len(digits) == 11 and digits[0] == "7":
        return "+" + digits
    return (text or "").strip()


PAYMENT_FACT = {"": "cash_income_minor", "cash": "cash_income_minor", "card": "card_income_minor",
                "transfer": "transfer_income_minor"}


def add_income(facts, label, amount):
    fact = PAYMENT_FACT.get((label or "").strip().lower())
    if fact and amount:
        facts[fact] = facts.get(fact, 0) + amount


class Daily:
    def __init__(self):
        self.rows = {}

    def add(self, date, point, facts):
        row = self.rows.setdefault(date + "|" + point, {})
        for key, value in facts.items():
            row[key] = row.get(key, 0) + value

    def result(self):
        out = {}
        for key, facts in self.rows.items():
            kept = {k: v for k, v in facts.items() if v != 0}
            out[key] = kept
        return out


def live(cache, type_):
    return {id_: row["payload"] for (t, id_), row in cache.items() if t == type_ and row["operation"] != "delete"}


def largest_remainder_by_fraction(prices, total):
    psum = sum(prices)
    shares = [price / psum * total for price in prices]
    parts = [math.floor(share) for share in shares]
    missing = total - sum(parts)
    order = sorted(range(len(prices)), key=lambda i: (-(shares[i] - parts[i]), i))
    for i in order[:missing]:
        parts[i] += 1
    return parts


def allocate(amount, weights):
    total = sum(max(w, 0) for w in weights)
    if total < 1:
        return [amount] + [0] * (len(weights) - 1)
    n = abs(amount)
    parts = [n * max(w, 0) // total for w in weights]
    remainders = [n * max(w, 0) % total for w in weights]
    order = sorted(range(len(weights)), key=lambda i: (-remainders[i], i))
    for i in order[:n - sum(parts)]:
        parts[i] += 1
    return [p if amount >= 0 else -p for p in parts]


def is_rental_money(op, rental_id):
    kind = (op.get("entity_type") or "").strip().lower()
    return (kind.startswith("rental") and "deposit" not in kind and op.get("entity_id") == rental_id
            and op.get("date") and kopecks(op.get("amount")))


def signed_kopecks(op):
    """A rental's own row: an income adds, an expense (what it gave back) takes away."""
    amount = kopecks(op.get("amount"))
    return -amount if op.get("type") == "expense" else amount


def rental_facts(daily, cache):
    rentals = live(cache, "rentals")
    items = live(cache, "rental_items")
    bikes = live(cache, "bikes")
    points = live(cache, "rental_points")
    cash = live(cache, "cash_operations")
    for rental_id, rental in rentals.items():
        own = [(iid, item) for iid, item in sorted(items.items()) if item.get("rental_id") == rental_id]
        total = kopecks(rental.get("total_amount"))
        prices = [kopecks(item.get("price")) for _, item in own]
        if not own:
            revenues = [total]
        elif len(own) == 1:
            revenues = [total if total >= 1 else prices[0]]
        elif total <= 0 or sum(prices) <= 0 or abs(total - sum(prices)) <= 1:
            revenues = prices
        else:
            revenues = largest_remainder_by_fraction(prices, total)
        tariff = rental.get("tariff_type", "hourly")
        point = rental.get("point_id", "")
        point = point if point in points else ""
        deposit_point = point
        paid = []
        counted_days = set()  # a rental counts once per day and point, not per bike
        for index, entry in enumerate(own or [(None, {})]):
            iid, item = entry
            item_point = point
            if not item_point and item.get("bike_id") in bikes:
                bike_point = bikes[item["bike_id"]].get("point_id", "")
                item_point = bike_point if bike_point in points else ""
            if not deposit_point and item_point:
                deposit_point = item_point
            if tariff == "daily":
                date = day(rental.get("start_time"))
            else:
                date = day(item.get("actual_end_time") or rental.get("actual_end_time"))
            if date is None:
                continue
            word = item.get("payment_status", rental.get("payment_status", "unpaid"))
            is_paid = word in ("", "paid", "completed")
            facts = {}
            if (date, item_point) not in counted_days:
                counted_days.add((date, item_point))
                facts["rental_count"] = 1
            if tariff == "daily":
                facts["daily_rental_count"] = 1
            if is_paid:
                facts["rental_revenue_minor"] = revenues[index]
                paid.append((date, item_point, revenues[index],
                             item.get("payment_method") or rental.get("payment_method", "")))
            daily.add(date, item_point, facts)
        # What was given back on the rental is out of what it earned.
        refunded = min(max(kopecks(rental.get("refunded_amount")), 0), sum(p[2] for p in paid))
        if refunded > 0 and paid:
            for i, share in enumerate(allocate(refunded, [p[2] for p in paid])):
                daily.add(paid[i][0], paid[i][1], {"rental_revenue_minor": -share})
                paid[i] = (paid[i][0], paid[i][1], paid[i][2] - share, paid[i][3])
        paid_total = sum(p[2] for p in paid)
        if paid and paid_total >= 1:
            # The rental's own money rows, what it gave back among them.
            own_rows = [op for _, op in sorted(cash.items()) if is_rental_money(op, rental_id)]
            # What moved on it after the last day its price counts on is its
            # revenue of the day it moved.
            last_paid_day = max(p[0] for p in paid)
            for op in own_rows:
                if op["date"] > last_paid_day:
                    facts = {"rental_revenue_minor": signed_kopecks(op)}
                    add_income(facts, op.get("payment_method", ""), signed_kopecks(op))
                    daily.add(op["date"], op.get("point_id", ""), facts)
            own_rows = [op for op in own_rows if op["date"] <= last_paid_day]
            income_total = sum(signed_kopecks(op) for op in own_rows)
            maps = [{} for _ in paid]
            if not own_rows or income_total < 1 or abs(income_total - paid_total) > 1:
                for i, p in enumerate(paid):
                    add_income(maps[i], p[3], p[2])
            else:
                for op in own_rows:
                    shares = allocate(signed_kopecks(op), [p[2] for p in paid])
                    for i, share in enumerate(shares):
                        add_income(maps[i], op.get("payment_method", ""), share)
            for i, p in enumerate(paid):
                if maps[i]:
                    daily.add(p[0], p[1], maps[i])
        deposit = kopecks(rental.get("deposit_amount"))
        if deposit > 0:
            if rental.get("deposit_received_at"):
                daily.add(day(rental["deposit_received_at"]), deposit_point, {"deposit_received_minor": deposit})
            resolved = day(rental.get("deposit_resolved_at"))
            status = rental.get("deposit_status", "")
            if resolved and status == "returned":
                daily.add(resolved, deposit_point, {"deposit_returned_minor": deposit})
            elif resolved and status == "forfeited":
                facts = {"deposit_forfeited_minor": deposit}
                add_income(facts, rental.get("deposit_method", ""), deposit)
                daily.add(resolved, deposit_point, facts)


def client_facts(daily, cache):
    kept = OrderedDict()
    for cid, client in sorted(live(cache, "clients").items()):
        key = "phone:" + phone_key(client.get("phone")) if phone_key(client.get("phone")) else "id:" + cid
        score = (1 if client.get("full_name") else 0) + (4 if client.get("document_number") else 0)
        # Equal scores: the later creation wins, whichever row comes first.
        if key not in kept or score > kept[key][0] or (
                score == kept[key][0] and client["created_at"] > kept[key][1]["created_at"]):
            kept[key] = (score, client)
    for _, client in kept.values():
        if not client.get("full_name") and not client.get("phone"):
            continue
        facts = {"clients_added": 1}
        if client.get("club_card"):
            facts["club_cards_issued"] = 1
        daily.add(day(client["created_at"]), client.get("registration_point_id", ""), facts)


def repair_shares(rid, repair, cache):
    """A repair's lines' services and its labour and parts, in kopecks."""
    lines = live(cache, "repair_services")
    part_lines = live(cache, "repair_parts")
    catalogue = live(cache, "parts")
    services = sum(int(line.get("qty", 1)) * kopecks(line.get("price")) for line in lines.values()
                   if line.get("repair_id") == rid)
    parts = 0
    for line in part_lines.values():
        if line.get("repair_id") == rid and line.get("part_id") in catalogue:
            unit = kopecks(line.get("price")) or kopecks(catalogue[line["part_id"]].get("price"))
            parts += int(line.get("qty", 1)) * unit
    total = kopecks(repair.get("total_amount"))
    has_lines = services > 0 or parts > 0
    labour = total if not has_lines else (max(0, total - parts) if total > 0 else services)
    parts = parts if has_lines else 0
    if labour <= 0 and parts < total:
        labour = total - parts
    return services, labour, parts


def repair_facts(daily, cache):
    chosen = {}
    for rid, repair in sorted(live(cache, "repairs").items()):
        services, labour, parts = repair_shares(rid, repair, cache)
        total = kopecks(repair.get("total_amount"))
        # Duplicates in the fixture are closed copies with the same bike and
        # lines; of two server rows alike in all else the larger id stays.
        closed = repair.get("closed_at")
        identity = (repair.get("bike_description"), repair.get("created_at"), total, services, parts) if closed else rid
        if identity in chosen and hash31(chosen[identity][0]) > hash31(rid):
            continue
        chosen[identity] = (rid, repair, labour, parts)
    for rid, repair, labour, parts in chosen.values():
        total = kopecks(repair.get("total_amount"))
        closed = repair.get("closed_at")
        date = day(closed or repair.get("updated_at") or repair.get("created_at"))
        facts = {"repair_count": 1}
        if repair.get("payment_status") == "paid":
            facts.update({"paid_repair_count": 1, "repair_paid_minor": total, "repair_service_paid_minor": labour,
                          "repair_parts_paid_minor": parts})
            # Its own incomes share the price out by their methods when they
            # come to it; else its word books it.
            incomes = [op for op in live(cache, "cash_operations").values()
                       if (op.get("entity_type") or "").strip().lower().startswith("repair_")
                       and (op.get("entity_id") or "").strip() == rid and op.get("type") == "income"]
            income_total = sum(kopecks(op.get("amount")) for op in incomes)
            if not incomes or income_total < 1 or abs(income_total - total) > 1:
                add_income(facts, repair.get("payment_method", ""), total)
            else:
                for op in incomes:
                    add_income(facts, op.get("payment_method", ""), allocate(kopecks(op.get("amount")), [total])[0])
        else:
            facts["repair_unpaid_minor"] = total
        if closed and repair.get("created_at") and closed >= repair["created_at"]:
            minutes = (int(closed[11:13]) * 60 + int(closed[14:16])) - (
                int(repair["created_at"][11:13]) * 60 + int(repair["created_at"][14:16]))
            if closed[:10] == repair["created_at"][:10]:
                facts["repair_duration_count"] = 1
                facts["repair_duration_minutes"] = minutes
        daily.add(date, repair.get("point_id", ""), facts)


REPAIR_MONEY = ("repair_prepayment", "repair_refund")


def held_repair_money_facts(daily, cache):
    """A repair's prepayment or refund counts while its repair is not paid."""
    repairs = live(cache, "repairs")
    paid = {rid for rid, repair in repairs.items() if repair.get("payment_status") == "paid"}
    for _, op in sorted(live(cache, "cash_operations").items()):
        amount = kopecks(op.get("amount"))
        repair = (op.get("entity_id") or "").strip()
        if not amount or not op.get("date") or op.get("entity_type") not in REPAIR_MONEY or repair in paid:
            continue
        facts = {}
        if op["type"] == "income":
            facts["manual_income_minor"] = amount
            add_income(facts, op.get("payment_method", ""), amount)
            # Work and parts by the repair's shares; a cancelled repair's neither.
            known = repairs.get(repair)
            if known is None or known.get("status") not in ("cancelled", "canceled"):
                part = 0
                if known is not None:
                    _, labour, parts = repair_shares(repair, known, cache)
                    labour, parts = max(0, labour), max(0, parts)
                    if labour + parts > 0:
                        part = math.floor(amount * parts / (labour + parts) + 0.5)
                facts["repair_service_paid_minor"] = amount - part
                facts["repair_parts_paid_minor"] = part
        elif repair:
            facts["expense_minor"] = amount
            if op.get("payment_method", "") in ("", "cash"):
                facts["cash_expense_minor"] = amount
        daily.add(op["date"], op.get("point_id", ""), facts)


def cash_facts(daily, cache):
    for _, op in sorted(live(cache, "cash_operations").items()):
        amount = kopecks(op.get("amount"))
        if not amount or not op.get("date") or op.get("entity_type") in REPAIR_MONEY:
            continue
        facts = {}
        if op["type"] == "income":
            # The fixture's rental rows carry a rental word in their category,
            # its repair rows a repair word.
            if op.get("entity_type") == "repairs" or (op.get("entity_type") or "").startswith("rental"):
                continue
            if "ремонт" in (op.get("category", "") + " " + op.get("comment", "")).lower():
                continue
            facts["manual_income_minor"] = amount
            add_income(facts, op.get("payment_method", ""), amount)
        else:
            # A rental's own money counts with its rental.
            if (op.get("entity_type") or "").startswith("rental") and "deposit" not in op.get("entity_type") \
                    and (op.get("entity_id") or "").strip():
                continue
            category = op.get("category", "")
            if category == "Инкассация":
                facts["encashment_minor"] = amount
            else:
                facts["expense_minor"] = amount
            if op.get("payment_method", "") in ("", "cash"):
                facts["cash_expense_minor"] = amount
        daily.add(op["date"], op.get("point_id", ""), facts)


def oracle(cache):
    daily = Daily()
    rental_facts(daily, cache)
    client_facts(daily, cache)
    repair_facts(daily, cache)
    held_repair_money_facts(daily, cache)
    cash_facts(daily, cache)
    return daily.result()


def fixture():
    rows = [
        ("rental_points", "p1", {"name": "Центр"}),
        ("rental_points", "p2", {"name": "Север"}),
        ("bikes", "b1", {"point_id": "p1"}),
        ("bikes", "b2", {"point_id": "p2"}),
        ("parts", "pt1", {"name": "Цепь", "price": 700}),
        ("clients", "c1", {"phone": "8 900 111-22-33", "full_name": "Анна", "created_at": "2026-03-01T10:00:00",
                           "registration_point_id": "p1"}),
        ("clients", "c2", {"phone": "+7 (900) 111 22 33", "full_name": "Анна", "document_number": "4510",
                           "created_at": "2026-03-02T10:00:00", "registration_point_id": "p1"}),
        ("clients", "c3", {"phone": "89005554433", "full_name": "Борис", "created_at": "2026-03-03T10:00:00",
                           "registration_point_id": "p2", "club_card": True}),
        ("clients", "c4", {"created_at": "2026-03-03T10:00:00"}),
        ("rentals", "r1", {"tariff_type": "hourly", "point_id": "p1", "total_amount": 1000, "payment_status": "paid",
                           "payment_method": "card", "actual_end_time": "2026-03-05T14:00:00", "client_id": "c1"}),
        ("rental_items", "i1", {"rental_id": "r1", "price": 300, "actual_end_time": "2026-03-05T12:00:00"}),
        ("rental_items", "i2", {"rental_id": "r1", "price": 700, "actual_end_time": "2026-03-05T13:00:00"}),
        ("rentals", "r2", {"tariff_type": "daily", "start_time": "2026-03-06T10:00:00", "total_amount": 1200,
                           "payment_status": "paid", "payment_method": "transfer", "deposit_amount": 2000,
                           "deposit_received_at": "2026-03-06T09:00:00", "deposit_status": "returned",
                           "deposit_resolved_at": "2026-03-07T18:00:00"}),
        ("rental_items", "i3", {"rental_id": "r2", "price": 333.33, "bike_id": "b2"}),
        ("rental_items", "i4", {"rental_id": "r2", "price": 333.33, "bike_id": "b2"}),
        ("rental_items", "i5", {"rental_id": "r2", "price": 333.34, "bike_id": "b1"}),
        ("rentals", "r3", {"tariff_type": "hourly", "point_id": "p2", "total_amount": 500, "payment_status": "unpaid",
                           "actual_end_time": "2026-03-08T12:00:00", "deposit_amount": 1500,
                           "deposit_received_at": "2026-03-08T10:00:00", "deposit_status": "forfeited",
                           "deposit_resolved_at": "2026-03-08T20:00:00", "deposit_method": "card"}),
        ("repairs", "rp1", {"status": "completed", "created_at": "2026-03-09T10:00:00",
                            "closed_at": "2026-03-09T15:30:00", "payment_status": "paid", "payment_method": "card",
                            "total_amount": 2500, "point_id": "p1", "client_id": "c1", "bike_description": "Stels"}),
        ("repair_services", "s1", {"repair_id": "rp1", "service_id": "svc1", "service_name": "Диагностика", "qty": 2,
                                   "price": 500}),
        ("repair_parts", "l1", {"repair_id": "rp1", "part_id": "pt1", "qty": 1, "price": 0}),
        ("repairs", "rp2", {"status": "completed", "created_at": "2026-03-09T10:00:00",
                            "closed_at": "2026-03-09T15:30:00", "payment_status": "paid", "payment_method": "card",
                            "total_amount": 2500, "point_id": "p1", "client_id": "c1", "bike_description": "Stels"}),
        ("repair_services", "s2", {"repair_id": "rp2", "service_id": "svc1", "service_name": "Диагностика", "qty": 2,
                                   "price": 500}),
        ("repair_parts", "l2", {"repair_id": "rp2", "part_id": "pt1", "qty": 1, "price": 0}),
        ("repairs", "rp3", {"status": "new", "created_at": "2026-03-10T10:00:00", "payment_status": "unpaid",
                            "total_amount": 800, "point_id": "p2", "bike_description": "Forward"}),
        # A repair paid by two methods: its prepayment in cash, the rest by
        # card at its issue.
        ("repairs", "rp4", {"status": "issued", "created_at": "2026-03-12T10:00:00",
                            "closed_at": "2026-03-12T12:00:00", "payment_status": "paid", "payment_method": "mixed",
                            "total_amount": 950, "point_id": "p1", "bike_description": "Merida"}),
        ("cash_operations", "o11", {"type": "income", "category": "Предоплата за ремонт", "amount": 500,
                                    "payment_method": "cash", "date": "2026-03-12", "point_id": "p1",
                                    "entity_type": "repair_prepayment", "entity_id": "rp4"}),
        ("cash_operations", "o12", {"type": "income", "category": "Ремонт", "amount": 450, "payment_method": "card",
                                    "date": "2026-03-12", "point_id": "p1", "entity_type": "repair_issue_payment",
                                    "entity_id": "rp4"}),
        ("cash_operations", "o1", {"type": "income", "category": "Прочее", "amount": 150, "payment_method": "cash",
                                   "date": "2026-03-05", "point_id": "p1"}),
        ("cash_operations", "o2", {"type": "expense", "category": "Хозтовары", "amount": 40, "payment_method": "card",
                                   "date": "2026-03-05", "point_id": "p1"}),
        ("cash_operations", "o3", {"type": "income", "category": "Прокат", "amount": 1000, "payment_method": "cash",
                                   "date": "2026-03-05", "point_id": "p1", "entity_type": "rentals",
                                   "entity_id": "r1"}),
        ("cash_operations", "o4", {"type": "expense", "category": "Инкассация", "amount": 500, "payment_method": "cash",
                                   "date": "2026-03-06", "point_id": "p1"}),
        ("cash_operations", "o5", {"type": "income", "category": "Предоплата за ремонт", "amount": 300.5,
                                   "payment_method": "cash", "date": "2026-03-10", "point_id": "p2",
                                   "entity_type": "repair_prepayment", "entity_id": "rp3"}),
        ("cash_operations", "o6", {"type": "expense", "category": "Возврат предоплаты за ремонт", "amount": 120,
                                   "payment_method": "cash", "date": "2026-03-09", "point_id": "p1",
                                   "entity_type": "repair_refund", "entity_id": "rp1"}),
        # A rental paid 600 in cash corrected to 500: the split and the
        # refund given back, the transfer taken in again.
        ("rentals", "r4", {"tariff_type": "hourly", "point_id": "p1", "total_amount": 500, "payment_status": "paid",
                           "payment_method": "cash", "actual_end_time": "2026-03-11T12:00:00"}),
        ("cash_operations", "o7", {"type": "income", "category": "Прокат", "amount": 600, "payment_method": "cash",
                                   "date": "2026-03-11", "point_id": "p1", "entity_type": "rental",
                                   "entity_id": "r4"}),
        ("cash_operations", "o8", {"type": "expense", "category": "Распределение оплаты проката", "amount": 100,
                                   "payment_method": "cash", "date": "2026-03-11", "point_id": "p1",
                                   "entity_type": "rental_financial_split", "entity_id": "r4"}),
        ("cash_operations", "o9", {"type": "expense", "category": "Возврат при корректировке проката", "amount": 100,
                                   "payment_method": "card", "date": "2026-03-11", "point_id": "p1",
                                   "entity_type": "rental_refund", "entity_id": "r4"}),
        ("cash_operations", "o10", {"type": "income", "category": "Перенос при корректировке оплаты проката",
                                    "amount": 100, "payment_method": "cash", "date": "2026-03-11", "point_id": "p1",
                                    "entity_type": "rental_financial_reclassification", "entity_id": "r4"}),
    ]
    return [{"type": t, "id": i, "payload": p, "operation": "upsert"} for t, i, p in rows]


def random_steps(cache, rng, count):
    def current(type_, id_):
        return copy.deepcopy(cache[(type_, id_)]["payload"])

    def change(type_, id_, **fields):
        payload = current(type_, id_)
        payload.update(fields)
        return {"type": type_, "id": id_, "payload": payload, "operation": "upsert"}

    def toggle_delete(type_, id_):
        row = cache[(type_, id_)]
        return {"type": type_, "id": id_, "payload": copy.deepcopy(row["payload"]),
                "operation": "upsert" if row["operation"] == "delete" else "delete"}

    mutators = [
        lambda: change("rentals", "r1", total_amount=rng.choice([1000, 1001, 1200, 999.99])),
        lambda: change("rental_items", "i2", rental_id=rng.choice(["r1", "r2"])),
        lambda: change("rentals", "r3", payment_status=rng.choice(["paid", "unpaid", ""])),
        lambda: change("cash_operations", "o3", **rng.choice([{"entity_type": "rentals", "entity_id": "r1"},
                                                              {"entity_type": "repairs", "entity_id": "rp1"},
                                                              {"entity_type": "rentals", "entity_id": "r2"}])),
        lambda: change("cash_operations", "o3", amount=rng.choice([1000, 998, 1200, 1000.01])),
        lambda: toggle_delete("clients", "c2"),
        lambda: change("clients", "c3", phone=rng.choice(["89005554433", "+79001112233"])),
        lambda: change("repairs", "rp1", payment_status=rng.choice(["paid", "unpaid"])),
        lambda: change("repairs", "rp3", payment_status=rng.choice(["paid", "unpaid"])),
        lambda: change("cash_operations", "o5", entity_id=rng.choice(["rp3", "rp1", ""])),
        lambda: toggle_delete("cash_operations", "o6"),
        lambda: toggle_delete("repair_parts", "l2"),
        lambda: change("rentals", "r2", deposit_status=rng.choice(["returned", "forfeited", "held"]),
                       deposit_method=rng.choice(["card", "cash"])),
        lambda: {"type": "cash_operations", "id": "n%d" % rng.randrange(4), "operation": "upsert",
                 "payload": {"type": rng.choice(["income", "expense"]), "category": "Прочее",
                             "amount": rng.randrange(1, 500), "payment_method": rng.choice(["cash", "card"]),
                             "date": "2026-03-%02d" % rng.randrange(1, 12), "point_id": rng.choice(["p1", "p2"])}},
        lambda: change("rentals", "r1", payment_method=rng.choice(["card", "cash", "transfer"])),
        lambda: toggle_delete("rentals", "r3"),
        lambda: change("rentals", "r4", total_amount=rng.choice([500, 600, 400])),
        lambda: change("rentals", "r1", refunded_amount=rng.choice([0, 100, 250.5, 5000])),
        lambda: toggle_delete("cash_operations", "o9"),
        lambda: change("cash_operations", "o8", entity_id=rng.choice(["r4", "r1"])),
    ]
    steps = []
    for _ in range(count):
        step = rng.choice(mutators)()
        cache[(step["type"], step["id"])] = {"payload": step["payload"], "operation": step["operation"]}
        steps.append((step, oracle(cache)))
    return steps


def difference(got, expected):
    keys = sorted(set(got) | set(expected))
    return "; ".join("%s: got %s, oracle %s" % (k, got.get(k), expected.get(k)) for k in keys
                     if got.get(k) != expected.get(k))


def main():
    harness = sys.argv[1]
    rng = random.Random(20260301)
    cache = {}
    initial = fixture()
    for write in initial:
        cache[(write["type"], write["id"])] = {"payload": write["payload"], "operation": write["operation"]}
    expected_initial = oracle(cache)
    steps = random_steps(cache, rng, 40)
    request = {"initial": initial, "steps": [step for step, _ in steps]}
    result = subprocess.run([harness], input=json.dumps(request), capture_output=True, text=True, check=True)
    output = json.loads(result.stdout)
    failures = []
    if output["after_rebuild"] != expected_initial:
        failures.append("after the rebuild:\n  stored %s\n  oracle %s" % (output["after_rebuild"], expected_initial))
    for index, ((step, expected), got) in enumerate(zip(steps, output["steps"])):
        label = "step %d (%s %s %s)" % (index, step["operation"], step["type"], step["id"])
        if got["state"]["dirty"] != 0:
            failures.append("%s: projection left dirty: %s" % (label, got["state"]))
        if got["incremental"] != expected:
            failures.append("%s:\n  stored %s" % (label, difference(got["incremental"], expected)))
        if got["rebuild"] != expected:
            failures.append("%s:\n  rebuild %s" % (label, difference(got["rebuild"], expected)))
    if len(output["steps"]) != len(steps):
        failures.append("the harness answered %d steps of %d" % (len(output["steps"]), len(steps)))
    if failures:
        print("\n".join(failures[:3]))
        print("%d differences in all" % len(failures))
        sys.exit(1)
    print("analytics projection oracle: rebuild and %d incremental writes agree" % len(steps))


if __name__ == "__main__":
    main()
