#!/usr/bin/env python3
"""Writes the Shift-JIS (code page 932) table that the statement import reads.

The output is a JSON object from a decimal code to the text it stands for:
single bytes 0x80-0xFF under their own value, two-byte codes under
lead * 256 + trail. Codes the system converter rejects are left out.
"""
import json
import sys
from pathlib import Path


def table():
    codes = {}
    for byte in range(0x80, 0x100):
        try:
            codes[byte] = bytes([byte]).decode("cp932")
        except UnicodeDecodeError:
            pass
    leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
    for lead in leads:
        for trail in range(0x40, 0xFD):
            try:
                text = bytes([lead, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                codes[lead * 256 + trail] = text
    return codes


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: gen_cp932.py OUTPUT.json [COPY.json ...]")
    text = json.dumps({str(code): char for code, char in sorted(table().items())},
                      ensure_ascii=False, separators=(",", ":"))
    for target in sys.argv[1:]:
        path = Path(target)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
