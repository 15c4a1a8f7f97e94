#!/usr/bin/env python3
"""Recomputes three prepared values of the analytics screen from the rows
the test wrote: the fleet load of one period (whole minutes of overlap,
capped at the possible bike-hours), the new clients per acquisition source
and the operating expenses per category. Reads the input JSON path, writes
the results as JSON to standard output. Local time is the TZ of the
environment (the tests run in Moscow)."""

import json
import sys
from datetime import datetime, timedelta, timezone


def local_moment(text):
    if text is None:
        return None
    text = text.strip()
    try:
        moment = datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        return None
    if moment.tzinfo is not None:
        moment = moment.astimezone().replace(tzinfo=None)
    return moment


def fleet_load(data):
    first = datetime.fromisoformat(data["from"])
    last = datetime.fromisoformat(data["to"])
    start = min(first, last).replace(hour=0, minute=0, second=0, microsecond=0)
    end = max(first, last).replace(hour=0, minute=0, second=0, microsecond=0) + timedelta(days=1)
    now = datetime.fromisoformat(data["now"])
    minutes = 0
    for rental in data["rentals"]:
        begin = local_moment(rental.get("start_time")) or local_moment(rental.get("created_at"))
        if begin is None:
            continue
        finish = local_moment(rental.get("closed_at")) or local_moment(rental.get("end_time")) or now
        a = max(begin, start)
        b = min(finish, end)
        if a < b:
            minutes += int((b - a).total_seconds() // 60)
    possible = (end - start).total_seconds() // 60 / 60 * data["bikes"]
    rented = min(minutes / 60, possible)
    return {"rented": rented, "idle": max(0.0, possible - rented),
            "load": rented / possible * 100 if possible > 0 else 0}


def source_label(text):
    trimmed = (text or "").strip()
    if not trimmed:
        return "Не указано"
    key = trimmed.lower().replace("ё", "е")
    if key == "2gis" or "2гис" in key:
        return "2ГИС"
    if "яндекс" in key or key == "yandex":
        return "Яндекс"
    if "сарафан" in key or "знаком" in key:
        return "Сарафанка"
    if "авито" in key or key == "avito":
        return "Авито"
    if "мимо" in key or "вывеск" in key:
        return "Мимо проходили"
    return trimmed


def sources(data):
    first = datetime.fromisoformat(data["from"]).date()
    last = datetime.fromisoformat(data["to"]).date()
    counts = {}
    for client in data["clients"]:
        created = local_moment(client.get("created_at"))
        if created is None or not (first <= created.date() <= last):
            continue
        label = source_label(client.get("referral_source"))
        counts[label] = counts.get(label, 0) + 1
    return counts


def word_key(category, comment):
    return " ".join((category + " " + comment).lower().split())


def expenses(data):
    totals = {}
    for row in data["expenses"]:
        category = row["category"]
        if " ".join(category.lower().split()) in ("инкассация", "encashment", "cash withdrawal", "withdrawal"):
            continue
        key = word_key(category, row["comment"])
        if any(word in key for word in ("rental deposit", "денежный залог", "возврат залога")):
            continue
        name = category.strip() or "Без категории"
        totals[name] = totals.get(name, 0) + row["amount"]
    return totals


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        data = json.load(source)
    json.dump({"load": fleet_load(data), "sources": sources(data), "expenses": expenses(data)}, sys.stdout,
              ensure_ascii=False)


if __name__ == "__main__":
    main()
