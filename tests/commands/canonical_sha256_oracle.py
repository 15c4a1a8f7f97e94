#!/usr/bin/env python3
"""Prints the SHA-256 of a JSON document read from standard input, written
with sorted keys, no white space and UTF-8 text.

With --uuid5 it reads a JSON list of [namespace UUID, name] pairs instead
and prints the JSON list of their RFC 4122 version-5 UUIDs."""
import hashlib
import json
import sys
import uuid

document = json.loads(sys.stdin.buffer.read().decode("utf-8"))
if sys.argv[1:] == ["--uuid5"]:
    print(json.dumps([str(uuid.uuid5(uuid.UUID(namespace), name)) for namespace, name in document]))
else:
    text = json.dumps(document, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    print(hashlib.sha256(text.encode("utf-8")).hexdigest())
