#!/usr/bin/python3
"""Seeds of the NumberFormat fuzz target for General numbers whose short text would stand for
another number, and for date formats holding era codes, into NumberFormat/.

Layout of a seed (as NumberFormatFuzz.cpp reads it): a control byte (0: US settings, a
number value; 1: German settings), the value as a little-endian double, the format as UTF-8.

Run from anywhere: /usr/bin/python3 tests/fuzz/corpus/make_number_format_general_era_seeds.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
SEEDS = {
    'general_cents': (0, 123456789.12, ''),
    'general_below1e10': (1, 9999999999.99, ''),
    'general_twelve': (0, 123456789012.0, ''),
    'general_third': (1, 1 / 3, ''),
    'general_exact': (0, 1e15, ''),
    'era_ja': (0, 43466.0, '[$-ja-JP]ggge\u5e74m\u6708d\u65e5'),
    'era_411': (1, 43466.0, '[$-411]ggge"\u5e74"m"\u6708"d"\u65e5"'),
    'era_e': (0, 43466.0, 'e/m/d h:mm'),
}


def main():
    for name, (control, value, fmt) in SEEDS.items():
        (HERE / 'NumberFormat' / name).write_bytes(bytes([control]) + struct.pack('<d', value) + fmt.encode('utf-8'))


if __name__ == '__main__':
    main()
