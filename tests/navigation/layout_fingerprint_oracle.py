#!/usr/bin/env python3
"""Prints the fingerprint of a layout document file: the SHA-256 of its
compact JSON text (keys in the file's order, no white space, UTF-8)."""
import hashlib
import json
import sys

with open(sys.argv[1], encoding="utf-8") as source:
    document = json.load(source)
text = json.dumps(document, separators=(",", ":"), ensure_ascii=False)
print(hashlib.sha256(text.encode("utf-8")).hexdigest())
