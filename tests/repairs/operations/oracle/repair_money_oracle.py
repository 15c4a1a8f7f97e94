#!/usr/bin/env python3
"""Checks the money of repair orders against Python's decimal module.

Runs the harness given as the first argument over random orders (a fixed
seed, so a failure repeats): totals of lines rounded to kopecks then summed,
labour and parts typed below the lines (the last line takes the rest), and
the refund, surcharge, compensation, balance, cashback and status of a
financial correction; and what the prepayment, issue and cancellation
transactions store: the prepaid cash row and the new paid amount, the
remainder collected at issue as one row, as split rows or from the client's
balance, and the refund of a cancelled repair. Amounts are rounded half away
from zero on the decimal value of the double; two amounts are equal within
0.004.
"""

import json
import random
import subprocess
import sys
from decimal import ROUND_HALF_UP, Decimal

CENT = Decimal("0.01")
TOLERANCE = Decimal("0.004")
METHODS = ["card", "cash", "client_balance", "transfer"]


def dec(x) -> Decimal:
    return Decimal(repr(float(x)))


def kopecks(x) -> Decimal:
    return Decimal(x).quantize(CENT, rounding=ROUND_HALF_UP)


def line_total(lines) -> Decimal:
    return kopecks(sum((kopecks(dec(l["qty"]) * dec(l["unit_price"])) for l in lines), Decimal(0)))


def random_amount(top=5000) -> float:
    return random.randint(0, top * 100) / 100


def random_lines(count):
    return [{"qty": random.choice([1, 2, 3, 1.5, 0.25, 2.125]), "unit_price": random_amount(3000)} for _ in range(count)]


def distribute(lines, amount):
    if not lines:
        return "error" if dec(amount) > TOLERANCE else []
    total = sum((dec(l["qty"]) * dec(l["price"]) for l in lines), Decimal(0))
    last = lines[-1]
    price = (dec(last["price"]) * dec(last["qty"]) + dec(amount) - total) / dec(last["qty"])
    if price < -TOLERANCE:
        return "error"
    if price < 0:
        price = Decimal(0)
    # A unit price is whole kopecks: the rest per unit rounded once.
    return [dec(l["price"]) for l in lines[:-1]] + [kopecks(price)]


def correction(req):
    total = line_total(req["services"])
    stored_total, stored_paid = dec(req["stored_total"]), dec(req["stored_paid"])
    fully_paid = stored_paid > TOLERANCE and abs(stored_paid - stored_total) < Decimal("0.005")
    paid_given = "paid" in req
    new_paid = dec(req["paid"]) if paid_given else stored_paid
    refund = surcharge = Decimal(0)
    if not paid_given:
        if total < stored_paid - TOLERANCE:
            refund, new_paid = kopecks(stored_paid - total), total
        elif fully_paid and total > stored_total + TOLERANCE:
            surcharge, new_paid = kopecks(total - stored_total), total
    elif new_paid < stored_paid - TOLERANCE:
        refund = kopecks(stored_paid - new_paid)
    elif new_paid > stored_paid + TOLERANCE:
        surcharge = kopecks(new_paid - stored_paid)
    adjustment = req.get("adjustment")
    if (refund > TOLERANCE or surcharge > TOLERANCE) and adjustment is None:
        return "error"
    change = kopecks(new_paid - stored_paid)
    split = sorted(req.get("split", []) if "split" in req else [], key=lambda e: e["payment_method"])
    current = {e["payment_method"]: dec(e["amount"]) for e in req.get("current", [])}
    new_amount = {e["payment_method"]: dec(e["amount"]) for e in split}
    compensation = None
    if "split" in req and split and abs(change) > TOLERANCE and adjustment is not None:
        if adjustment in new_amount:
            compensation = adjustment
        else:
            for entry in split:
                cand = entry["payment_method"]
                if compensation is None:
                    compensation = cand
                    continue
                had_c = current.get(cand, 0) > TOLERANCE
                had_k = current.get(compensation, 0) > TOLERANCE
                diff = new_amount[cand] - new_amount[compensation]
                if had_c and not had_k:
                    compensation = cand
                elif had_c == had_k and (diff > TOLERANCE or (abs(diff) <= TOLERANCE and cand > compensation)):
                    compensation = cand
    stored_method = req["stored_method"].strip().lower()
    adjusted = refund > TOLERANCE or surcharge > TOLERANCE
    if new_paid <= TOLERANCE:
        method = None
    elif "split" in req:
        method = split[0]["payment_method"] if len(split) == 1 else ("mixed" if split else None)
    elif not adjusted:
        method = stored_method or None
    elif stored_paid > TOLERANCE and stored_method not in ("cash", "card", "transfer", "client_balance", "mixed"):
        method = "mixed"
    elif stored_method in ("", adjustment):
        method = adjustment
    else:
        method = "mixed"
    if new_paid <= TOLERANCE:
        status = "unpaid"
    elif abs(new_paid - total) >= Decimal("0.005"):
        status = "partial"
    else:
        status = "paid"
    balance = Decimal(0)
    if "split" in req:
        old = current.get("client_balance", Decimal(0))
        new = new_amount.get("client_balance", Decimal(0)) if split else old
        if abs(change) > TOLERANCE:
            if adjustment == "client_balance":
                new += change
            if compensation == "client_balance":
                new -= change
        balance = kopecks(old - new)
    cashback = Decimal(0)
    if req["club_card"] and status == "paid":
        cashback = kopecks(Decimal("0.1") * sum((dec(l["qty"]) * dec(l["unit_price"]) for l in req["services"]), Decimal(0)))
    return {"total": total, "refund": refund, "surcharge": surcharge, "paid": new_paid, "compensation": compensation,
            "method": method, "status": status, "balance": balance, "cashback": cashback}


LABEL_CODES = {"Наличные": "cash", "Карта": "card", "Перевод": "transfer", "Баланс": "client_balance"}


def prepayment(req):
    total, paid = dec(req["total"]), dec(req["paid"])
    amount = kopecks(dec(req["amount"]))
    if amount <= 0 or paid + amount > total + TOLERANCE:
        return "error"
    new_paid = kopecks(paid + amount)
    status = "paid" if abs(new_paid - total) <= TOLERANCE else "partial"
    return {"rows": [[req["method"], "income", amount]], "paid": new_paid, "status": status}


def issue(req):
    total, paid, balance = dec(req["total"]), dec(req["paid"]), dec(req["balance"])
    remainder = kopecks(total - paid)
    out = {"paid": total, "status": "paid", "balance": balance}
    if "split" in req:
        entries = {}
        for method, amount in req["split"]:
            rounded = kopecks(dec(amount))
            if rounded > 0:
                entries[method] = rounded
        if len(entries) < 2 or abs(sum(entries.values(), Decimal(0)) - remainder) > TOLERANCE:
            return "error"
        rows = [[m, "income", a] for m, a in entries.items()] if remainder > 0 else []
        return dict(out, rows=sorted(rows))
    code = LABEL_CODES[req["label"]]
    if remainder > 0 and code == "client_balance":
        if remainder > kopecks(balance) + TOLERANCE:
            return "error"
        return dict(out, rows=[], balance=kopecks(kopecks(balance) - remainder))
    return dict(out, rows=[[code, "income", remainder]] if remainder > 0 else [])


def cancel(req):
    total, paid, balance = dec(req["total"]), kopecks(dec(req["paid"])), dec(req["balance"])
    method = req.get("method")
    if paid > TOLERANCE and method is None:
        return "error"
    if paid <= TOLERANCE and method is not None:
        return "error"
    refund = paid if paid > TOLERANCE else Decimal(0)
    if req["held"] and refund > 0 and method == "client_balance":
        return "error"
    rows = [[method, "expense", refund]] if refund > 0 and method != "client_balance" else []
    if method == "client_balance":
        balance = kopecks(balance + refund)
    stored_status = "unpaid" if paid <= 0 else ("partial" if paid < total else "paid")
    return {"rows": rows, "paid": Decimal(0) if refund > 0 else paid,
            "status": "unpaid" if refund > 0 else stored_status, "balance": balance, "refund": refund}


def random_money_case():
    total = random.randint(1, 500000) / 100
    paid = random.choice([0.0, random.randint(1, int(total * 100)) / 100])
    kind = random.choice(["prepayment", "issue", "cancel"])
    if kind == "prepayment":
        rest = float(kopecks(dec(total) - dec(paid)))
        amount = random.choice([rest, rest + 0.01, 0.0, random.randint(0, 600000) / 1000,
                                random.randint(1, max(int(rest * 100), 1)) / 100])
        if paid >= total:
            paid = 0.0
        return {"op": kind, "total": total, "paid": paid, "amount": amount,
                "method": random.choice(["cash", "card", "transfer"])}
    balance = random.randint(0, 600000) / 100
    if kind == "issue":
        req = {"op": kind, "total": total, "paid": paid, "balance": balance,
               "label": random.choice(list(LABEL_CODES))}
        if random.random() < 0.4:
            cents = int(kopecks(dec(total) - dec(paid)) * 100)
            methods = random.sample(["cash", "card", "transfer"], random.choice([1, 2, 2, 3]))
            cuts = sorted(random.randint(0, cents) for _ in methods[1:])
            parts, last = [], 0
            for cut in cuts + [cents]:
                parts.append(cut - last)
                last = cut
            split = [[m, p / 100] for m, p in zip(methods, parts)]
            if split and random.random() < 0.3:
                split[0][1] = round(split[0][1] + random.choice([0.001, 0.004, 0.006, 0.01, -0.01]), 3)
            if random.random() < 0.1:
                split.append([split[0][0], random.randint(0, 1000) / 100])
            req["split"] = split
        return req
    req = {"op": kind, "total": total, "paid": paid, "balance": balance, "held": random.random() < 0.5}
    method = random.choice([None, "cash", "card", "transfer", "client_balance"])
    if method is not None:
        req["method"] = method
    return req


def money_agrees(got, want) -> bool:
    if want == "error":
        return "error" in got
    if "error" in got or len(got["rows"]) != len(want["rows"]):
        return False
    for (gm, gt, ga), (wm, wt, wa) in zip(got["rows"], want["rows"]):
        if gm != wm or gt != wt or not same(ga, wa):
            return False
    return all(same(got[key], value) for key, value in want.items() if key != "rows")


def random_composition(paid):
    cents = int(kopecks(dec(paid)) * 100)
    if cents == 0:
        return []
    methods = random.sample(METHODS, random.randint(1, 3))
    cuts = sorted(random.sample(range(1, cents), min(len(methods) - 1, max(cents - 1, 0)))) if cents > 1 else []
    parts, last = [], 0
    for cut in cuts + [cents]:
        parts.append(cut - last)
        last = cut
    return [{"payment_method": m, "amount": p / 100} for m, p in zip(methods, parts) if p > 0]


def random_correction():
    services = random_lines(random.randint(1, 4))
    stored_total = random_amount()
    stored_paid = random.choice([0.0, stored_total, random_amount(int(stored_total) + 1)])
    req = {"op": "correction", "services": services, "stored_total": stored_total, "stored_paid": stored_paid,
           "stored_method": random.choice(["cash", "card", "", "mixed", "Наличные", "client_balance"]),
           "club_card": random.random() < 0.5}
    total = float(line_total(services))
    if random.random() < 0.6:
        paid = random.choice([total, 0.0, random.randint(0, int(total * 100)) / 100])
        req["paid"] = paid
        if random.random() < 0.7:
            req["current"] = random_composition(stored_paid)
            req["split"] = random_composition(paid)
    if random.random() < 0.8:
        req["adjustment"] = random.choice(["cash", "card", "transfer", "client_balance"])
    return req


def same(a, b) -> bool:
    if isinstance(b, Decimal):
        return abs(dec(a) - b) <= TOLERANCE
    return a == b


def main() -> int:
    random.seed(20240613)
    harness = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    failures = 0

    def ask(request):
        harness.stdin.write(json.dumps(request, ensure_ascii=False) + "\n")
        harness.stdin.flush()
        return json.loads(harness.stdout.readline())

    for _ in range(400):
        services, parts = random_lines(random.randint(0, 5)), random_lines(random.randint(0, 3))
        got = ask({"op": "total", "services": services, "parts": parts})
        want = line_total(services + parts)
        if not same(got["total"], want) or abs(dec(got["total"]) - want) != 0:
            failures += 1
            print("total", services, parts, got, want)
    for _ in range(400):
        lines = [{"qty": l["qty"], "price": l["unit_price"]} for l in random_lines(random.randint(0, 4))]
        amount = random_amount(8000)
        got = ask({"op": "distribute", "lines": lines, "amount": amount})
        want = distribute(lines, amount)
        if want == "error":
            ok = "error" in got
        else:
            ok = "prices" in got and len(got["prices"]) == len(want) and all(
                abs(dec(g) - w) <= Decimal("0.000001") for g, w in zip(got["prices"], want))
        if not ok:
            failures += 1
            print("distribute", lines, amount, got, want)
    for _ in range(1500):
        req = random_correction()
        got = ask(req)
        want = correction(req)
        if want == "error":
            ok = "error" in got
        else:
            ok = "error" not in got and all(same(got[key], value) for key, value in want.items())
        if not ok:
            failures += 1
            print("correction", json.dumps(req, ensure_ascii=False), got, want)
    answers = {"prepayment": prepayment, "issue": issue, "cancel": cancel}
    # Each of these runs a transaction on the harness's database.
    for _ in range(240):
        req = random_money_case()
        got = ask(req)
        want = answers[req["op"]](req)
        if not money_agrees(got, want):
            failures += 1
            print(req["op"], json.dumps(req, ensure_ascii=False), got, want)
    harness.stdin.close()
    harness.wait()
    if failures:
        print(f"{failures} answers differ from the decimal oracle")
        return 1
    print("repair money oracle: all answers agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
