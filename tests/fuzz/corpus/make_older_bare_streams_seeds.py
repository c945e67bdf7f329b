#!/usr/bin/env python3
"""Seeds of the bare-stream roads of the OlderFormats fuzz target: small Excel 2, 3 and 4
worksheet streams and Pocket Excel workbooks of both versions built record by record (no tool writes these
formats), each holding the records the loaders rewrite: FORMAT, FONT and FONTCOLOR, XF,
IXFE, cells of every kind, a formula with its STRING result, an array formula, names, a
note, column and row settings, windows.

Run by hand: python3 tests/fuzz/corpus/make_older_bare_streams_seeds.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'OlderBareStreams')
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'fixtures', 'older')
TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'OlderFormats')


def rec(rid, body=b''):
    return struct.pack('<HH', rid, len(body)) + body


def pascal(text):
    raw = text.encode('cp1252')
    return bytes([len(raw)]) + raw


def cell2(row, col, xf=0):
    return struct.pack('<HH', row, col) + bytes([xf, 0, 0])


def biff2():
    tokens = bytes([0x1E, 1, 0, 0x1E, 2, 0, 0x03])            # =1+2
    text_tokens = bytes([0x17, 2]) + b'ab'                        # ="ab"
    array_tokens = bytes([0x20, 0, 0, 0, 0, 0, 0])                # {1,"x"}
    array_values = bytes([2, 1, 0]) + bytes([1]) + struct.pack('<d', 1) + bytes([2, 1]) + b'x'
    name_tokens = bytes([0x25, 0, 0, 0, 0, 0, 1])                 # A1:B1
    return b''.join([
        rec(0x0009, struct.pack('<HH', 2, 0x0010)),
        rec(0x0042, struct.pack('<H', 1252)),
        rec(0x001E, pascal('0.00')), rec(0x001E, pascal('d-mmm-yy')),
        rec(0x0031, struct.pack('<HH', 200, 1) + pascal('Arial')), rec(0x0045, struct.pack('<H', 24)),
        rec(0x0043, bytes([0, 0, 0, 0])), rec(0x0043, bytes([0, 0, 0x41, 0x7A])), rec(0x0043, bytes([0, 0, 1, 0])),
        rec(0x0044, struct.pack('<H', 1)),
        rec(0x0018, bytes([0, 0, 0, 10, len(name_tokens)]) + b'Print_Area' + name_tokens),
        rec(0x0024, bytes([0, 2]) + struct.pack('<H', 3000)),
        rec(0x0020, struct.pack('<HH', 0, 2) + bytes([1, 0, 0, 2, 0, 0])),
        rec(0x0008, struct.pack('<HHHH', 0, 0, 4, 300) + bytes([0, 0, 1]) + bytes(5) + struct.pack('<H', 1)),
        rec(0x0002, cell2(0, 0) + struct.pack('<H', 65535)),
        rec(0x0003, cell2(0, 1, 1) + struct.pack('<d', 36526.5)),
        rec(0x0004, cell2(0, 2, 63) + pascal('caf\u00e9')),
        rec(0x0005, cell2(0, 3) + bytes([1, 0])),
        rec(0x0001, cell2(1, 0)),
        rec(0x0006, cell2(1, 1) + struct.pack('<d', 3) + bytes([0, len(tokens)]) + tokens),
        rec(0x0006, cell2(1, 2) + bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF]) + bytes([0, len(text_tokens)]) + text_tokens),
        rec(0x0007, pascal('ab')),
        rec(0x0006, cell2(2, 0) + struct.pack('<d', 1) + bytes([0, 4]) + bytes([0x01, 2, 0, 0])),
        rec(0x0021, struct.pack('<HH', 2, 2) + bytes([0, 1, 0, len(array_tokens)]) + array_tokens + array_values),
        rec(0x001C, struct.pack('<HHH', 0, 0, 4) + b'note'),
        rec(0x001C, struct.pack('<HHH', 0xFFFF, 0, 4) + b'more'),
        rec(0x003D, struct.pack('<HHHH', 0, 0, 1000, 800) + bytes([0])),
        rec(0x003E, bytes([0, 1, 1, 0, 1]) + struct.pack('<HH', 0, 0)),
        rec(0x001B, struct.pack('<HH', 1, 5)),
        rec(0x000A),
    ])


def biff34(version):
    bof_id, xf_id = (0x0209, 0x0243) if version == 3 else (0x0409, 0x0443)
    xf = bytes([0, 0, 1, 0, 0x20, 0]) + struct.pack('<H', (24 << 6) | (25 << 11) | 1) + bytes([1 | (24 << 3), 1, 2, 1])
    tokens = bytes([0x44, 0, 0xC0, 0, 0x1E, 1, 0, 0x03])         # =A1+1 (BIFF5 layout from Excel 3)
    fmt = rec(0x041E, struct.pack('<H', 164) + pascal('0.0%')) if version == 4 else rec(0x001E, pascal('0.0%'))
    return b''.join([
        rec(bof_id, struct.pack('<HHH', 0, 0x0010, 0)),
        fmt,
        rec(0x0231, struct.pack('<HHH', 200, 0, 8) + pascal('Arial')),
        rec(xf_id, xf), rec(xf_id, xf),
        rec(0x0218, bytes([0, 0, 0, 4]) + struct.pack('<H', 0) + b'Name'),
        rec(0x0203, struct.pack('<HHH', 0, 0, 1) + struct.pack('<d', 0.25)),
        rec(0x0204, struct.pack('<HHHH', 0, 1, 0, 3) + b'abc'),
        rec(0x027E, struct.pack('<HHHI', 1, 0, 0, (7 << 2) | 2)),
        rec(0x0205, struct.pack('<HHH', 1, 1, 0) + bytes([0x2A, 1])),
        rec(0x0406 if version == 4 else 0x0206,
            struct.pack('<HHH', 2, 0, 0) + struct.pack('<d', 1.25) + struct.pack('<H', 0) + struct.pack('<H', len(tokens)) + tokens),
        rec(0x0208, struct.pack('<HHHHHHI', 3, 0, 2, 400, 0, 0, 0x40)),
        rec(0x007D, struct.pack('<HHHHH', 0, 1, 4000, 0, 0) + bytes(2)),
        rec(0x023E, struct.pack('<HHH', 0x06B6, 0, 0)),
        rec(0x000A),
    ])


def pxl(version):
    """A Pocket Excel workbook: globals (FONT, FORMAT, XF, NAME, WINDOW1, BOUNDSHEET) and one
    sheet with cells of every kind, a formula with a string result and a 3-D reference, a ROW,
    COLINFO, WINDOW2, PANE, SELECTION and DEFAULTROWHEIGHT."""
    def text(t):
        return t.encode('utf-16-le') if version == 2 else t.encode('ascii')

    def cell(rtype, row, col, xf=0):
        return bytes([rtype]) + struct.pack('<HBH', row, col, xf)

    bof = lambda kind: bytes([0x09]) + struct.pack('<HH', 0x010F if version == 2 else 0x0009, kind)
    xf = bytearray(22)
    xf[14] = 2
    xf[11 + (2 if version == 1 else 0)] = 0x0F
    ref3d = bytes([0x3A]) + struct.pack('<h', -1) + bytes(8) + struct.pack('<HH', 0, 0) + struct.pack('<HB', 0xC000, 0)
    name_tokens = bytes([0x1E, 5, 0])
    name_fixed = (bytes([4]) + struct.pack('<HH', len(name_tokens), 0xFFFF) if version == 1
                  else bytes([0, 0, 4]) + struct.pack('<HH', len(name_tokens), 0xFFFF))
    str_tokens = bytes([0x17, 2, 0]) + b'ab' if version == 2 else bytes([0x17, 2]) + b'ab'
    colinfo = (struct.pack('<HHH', 1, 64, 1) if version == 1 else struct.pack('<HHHHB', 0, 1, 3000, 1, 0))
    window2 = bytes([0, 0, 0]) + (bytes([0, 0]) if version == 2 else b'')
    return b''.join([
        bof(0x0005),
        bytes([0x31]) + struct.pack('<HHBBHHBBBB', 200, 0, 0, 0, 700, 0, 1, 0, 0, 0) + bytes([5]) + text('Arial'),
        bytes([0x1E, 5]) + text('0.000'),
        bytes([0xE0]) + bytes(22), bytes([0xE0]) + bytes(xf),
        bytes([0x18]) + name_fixed + text('Five') + name_tokens,
        bytes([0x3D]) + struct.pack('<HH', 0, 0),
        bytes([0x85, 0, 4]) + text('Data'),
        bytes([0x0A]),
        bof(0x0010),
        bytes([0x25]) + struct.pack('<BBH', 0, 0, 255),
        bytes([0x7D]) + colinfo,
        bytes([0x08]) + struct.pack('<HHBBH', 0, 20, 0, 0, 1),
        cell(0x03, 0, 0, 1) + struct.pack('<d', 2.5),
        cell(0x04, 0, 1) + struct.pack('<H', 4) + text('text'),
        cell(0x05, 0, 2) + bytes([1, 0]),
        cell(0x01, 1, 0),
        cell(0x06, 1, 1) + struct.pack('<d', 0) + bytes([0]) + struct.pack('<H', len(ref3d)) + ref3d,
        cell(0x06, 1, 2) + bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF]) + bytes([0]) + struct.pack('<H', len(str_tokens)) + str_tokens,
        bytes([0x07]) + (struct.pack('<H', 2) if version == 2 else bytes([2, 0])) + text('ab'),
        bytes([0x3E]) + window2,
        bytes([0x41]) + bytes(9),
        bytes([0x1D]) + struct.pack('<HBHHB', 0, 0, 0, 0, 0),
        bytes([0x0A]),
    ])


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in (('biff2_records', biff2()), ('biff3_records', biff34(3)), ('biff4_records', biff34(4)),
                       ('pxl1_records', pxl(1)), ('pxl2_records', pxl(2))):
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)
        # The target's own seed: the road byte 2 (bare streams) before the stream.
        with open(os.path.join(TARGET, 'bare-' + name), 'wb') as f:
            f.write(bytes([2]) + data)
    # The hand-built Excel 3 and 4 worksheets of the golden tests, behind the same road byte.
    for name in ('built3', 'built4'):
        with open(os.path.join(FIXTURES, name + '.xls'), 'rb') as f:
            data = f.read()
        with open(os.path.join(TARGET, 'bare-' + name), 'wb') as f:
            f.write(bytes([2]) + data)


if __name__ == '__main__':
    main()
