#!/usr/bin/env python3
"""Reads one staged stock operation from a main database file and prints
three lines: the SHA-256 of its payload written with sorted keys, no white
space and UTF-8 text (the business_operations row's payload without the
row's own keys command_fingerprint, status and revision), the
command_fingerprint stored on that row, and "sorted" when the lines of the
outbox event's payload are in ascending order of part_id (else
"unsorted")."""
import hashlib
import json
import sqlite3
import sys

database, operation_id = sys.argv[1], sys.argv[2]
connection = sqlite3.connect(database)
(event_payload,) = connection.execute(
    "SELECT payload_json FROM next_outbox_events WHERE entity_type = 'business_operations' AND entity_id = ?",
    (operation_id,)).fetchone()
(row_payload,) = connection.execute(
    "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ?",
    (operation_id,)).fetchone()
row = json.loads(row_payload)
payload = {key: value for key, value in row.items() if key not in ("command_fingerprint", "status", "revision")}
text = json.dumps(payload, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
print(hashlib.sha256(text.encode("utf-8")).hexdigest())
print(row.get("command_fingerprint", ""))
part_ids = [line["part_id"] for line in json.loads(event_payload)["lines"]]
print("sorted" if part_ids == sorted(part_ids) else "unsorted")
