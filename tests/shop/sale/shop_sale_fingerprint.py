#!/usr/bin/env python3
# Recomputes a sale intent's fingerprint from the operation payload on stdin:
# keys sorted at every level, every number written as a real, no blanks.
# The outbox stamps the acting user on its copy; the operation has no such key.
import hashlib
import json
import sys


def reals(value):
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return value
    if isinstance(value, (int, float)):
        return float(value)
    if isinstance(value, list):
        return [reals(v) for v in value]
    return {k: reals(v) for k, v in value.items()}


payload = json.loads(sys.stdin.read())
payload.pop("_offline_actor_user_id", None)
text = json.dumps(reals(payload), sort_keys=True, separators=(",", ":"), ensure_ascii=False)
print(hashlib.sha256(text.encode("utf-8")).hexdigest())
