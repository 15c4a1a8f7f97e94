#!/usr/bin/env python3
"""Prints the SHA-256 of a JSON document read from standard input, written
with sorted keys, no white space and UTF-8 text."""
import hashlib
import json
import sys

document = json.loads(sys.stdin.buffer.read().decode("utf-8"))
text = json.dumps(document, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
print(hashlib.sha256(text.encode("utf-8")).hexdigest())
