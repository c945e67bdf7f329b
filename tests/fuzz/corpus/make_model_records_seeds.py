#!/usr/bin/python3
"""Seed inputs of the ModelRecords fuzz target, cut from the real writers' workbooks.

Reads tests/fixtures/xls/<writer>.records.txt and writes ModelRecords/<writer>-globals and
ModelRecords/<writer>-sheet<k>: the records the target decodes, in the target's input
layout (kind byte, length byte, body; kind | 0x80 for a CONTINUE piece). Bodies over 255
bytes are cut into pieces that follow as CONTINUE records; a sheet seed keeps its first
80 cell and ROW records and the shared-string table's first 600 bytes.

Run:  /usr/bin/python3 make_model_records_seeds.py      (writes beside itself)
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, '..', '..', 'fixtures', 'xls')

# Record id -> the target's kind number (its TKind order).
KINDS = {0x00FC: 0, 0x0203: 1, 0x027E: 2, 0x0205: 3, 0x0201: 4, 0x00FD: 5, 0x0204: 6, 0x00BD: 7,
         0x00BE: 8, 0x0208: 9, 0x00E0: 10, 0x0031: 11, 0x041E: 12, 0x0293: 13, 0x0892: 14,
         0x087D: 15, 0x087C: 16, 0x0085: 17, 0x013D: 18, 0x007D: 19}
GLOBAL_KINDS = {10, 11, 12, 13, 14, 15, 16, 17, 18}


def read(writer):
    out = []
    with open(os.path.join(FIXTURES, writer + '.records.txt')) as f:
        for line in f:
            parts = line.split()
            out.append((int(parts[0], 16), bytes.fromhex(parts[1]) if len(parts) > 1 else b''))
    return out


def encode(kind, body):
    out = bytearray()
    pieces = [body[k:k + 255] for k in range(0, len(body), 255)] or [b'']
    for n, piece in enumerate(pieces):
        out += bytes([kind | (0x80 if n else 0), len(piece)]) + piece
    return out


def main():
    for writer in ('xlwt', 'libreoffice', 'gnumeric'):
        recs = read(writer)
        sst = next((body[:600] for rid, body in recs if rid == 0x00FC), b'')
        globals_seed, sheets, current = bytearray(), [], None
        for rid, body in recs:
            if rid == 0x0809:
                current = bytearray(encode(0, sst)) if sheets or globals_seed else None
                if current is not None:
                    sheets.append([current, 0])
                continue
            kind = KINDS.get(rid)
            if kind is None:
                continue
            if not sheets and kind in GLOBAL_KINDS:
                globals_seed += encode(kind, body)
            elif sheets and kind not in GLOBAL_KINDS and kind != 0 and sheets[-1][1] < 80:
                sheets[-1][0] += encode(kind, body)
                sheets[-1][1] += 1
        seeds = {writer + '-globals': globals_seed}
        for k, (data, _) in enumerate(sheets):
            seeds['%s-sheet%d' % (writer, k)] = data
        for name, data in seeds.items():
            with open(os.path.join(HERE, 'ModelRecords', name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
