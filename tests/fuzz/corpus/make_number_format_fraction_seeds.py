#!/usr/bin/python3
"""Seeds of the NumberFormat fuzz target for fraction formats, into NumberFormat/: whole parts,
long placeholder groups on both sides of the bar, fixed denominators of 15 and 16 digits,
tails that hold further fractions, percent signs and locale blocks inside the run, and the
numbers that test their limits (1E300, a huge whole part, NaN, negative values).

Layout of a seed (as NumberFormatFuzz.cpp reads it): a control byte (0: US settings, a
number value; 1: German settings), the value as a little-endian double, the format as UTF-8.

Run from anywhere: /usr/bin/python3 tests/fuzz/corpus/make_number_format_fraction_seeds.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
SEEDS = {
    'frac_whole': (0, -5.25, '# ?/?'),
    'frac_best2': (1, 3.14159, '# ??/??'),
    'frac_long_groups': (0, 0.7071067811865476, '# ' + '?' * 40 + '/' + '?' * 40),
    'frac_long_num': (1, 1e20, '0' * 30 + '/' + '?' * 3),
    'frac_fixed15': (0, 1e300, '?/100000000000000'),
    'frac_fixed15_whole': (1, 12345.678, '# ?/999999999999999'),
    'frac_fixed16': (0, 0.5, '?/1000000000000000'),
    'frac_tail': (0, 1.5, '# ?/8 "in"'),
    'frac_tail_fraction': (1, 7.5, '0 ?/? ?/? ?/? ?/? ?/? ?/?'),
    'frac_percent': (0, 0.0525, '# ?/?%'),
    'frac_locale': (1, -2.75, '[$\u20ac-407]# ?/4'),
    'frac_sections': (0, -0.3, '# ?/?;(# ??/??);"zero"'),
    'frac_nan': (0, float('nan'), '?/?'),
}


def main():
    for name, (control, value, fmt) in SEEDS.items():
        (HERE / 'NumberFormat' / name).write_bytes(bytes([control]) + struct.pack('<d', value) + fmt.encode('utf-8'))


if __name__ == '__main__':
    main()
