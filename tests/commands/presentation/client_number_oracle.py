#!/usr/bin/env python3
"""Reads a JSON list of texts from standard input and prints the JSON list
of their client numbers: the first four bytes of the SHA-256 of the text's
UTF-8 bytes read big-endian, with the top bit cleared."""
import hashlib
import json
import sys

texts = json.loads(sys.stdin.buffer.read().decode("utf-8"))
print(json.dumps([int.from_bytes(hashlib.sha256(t.encode("utf-8")).digest()[:4], "big") & 0x7FFFFFFF for t in texts]))
