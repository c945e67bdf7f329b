#!/usr/bin/python3
"""Seed inputs of the CompoundFile fuzz target: small compound files built byte by byte.

Each holds a root entry, a "Workbook" stream in a chain of its own, a small stream in the
mini stream and a storage with a stream below it; one seed uses 512-byte sectors, one
4096-byte sectors, and one adds a DIF sector. Every chain is contiguous, in the order
header, FAT, directory, mini FAT, mini stream, large streams.

Run:  /usr/bin/python3 make_compound_file_seeds.py      (writes CompoundFile/ beside itself)
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
END, FREE, FATS, DIFS = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFC
CUTOFF = 4096


def entry(name, kind, left=-1, right=-1, child=-1, start=END, size=0):
    raw = name.encode('utf-16-le')
    return (raw.ljust(64, b'\0') + struct.pack('<HBB3i', len(raw) + 2, kind, 1, left, right, child)
            + b'\0' * 36 + struct.pack('<IIi', start, size, 0))


def build(shift, with_dif=False):
    ss = 1 << shift
    pad = lambda b: b + b'\0' * (-len(b) % ss)
    workbook = bytes((i * 7 + i // 251) & 0xFF for i in range(5000))
    small = bytes(range(100)) * 2
    inner = b'inner stream'
    mini = small + b'\0' * (-len(small) % 64)
    inner_start = len(mini) // 64
    mini += inner + b'\0' * (-len(inner) % 64)
    minifat = [i + 1 for i in range(len(small) // 64)] + [END]
    minifat += [inner_start + i + 1 for i in range((len(inner) + 63) // 64 - 1)] + [END]
    minifat_bytes = pad(struct.pack('<%dI' % len(minifat), *minifat))

    fat = [FATS]                   # sector 0
    if with_dif:
        fat.append(DIFS)           # sector 1
    sectors = []

    def chain(data):
        start = len(fat)
        n = len(pad(data)) // ss
        fat.extend(start + i + 1 for i in range(n - 1))
        fat.append(END)
        sectors.append(pad(data))
        return start

    dir_start = len(fat)
    dir_size = len(pad(b'\0' * 128 * 5))
    fat.extend(dir_start + i + 1 for i in range(dir_size // ss - 1))
    fat.append(END)
    sectors.append(None)           # the directory, once the starts are known
    minifat_start = chain(minifat_bytes)
    mini_start = chain(mini)
    wb_start = chain(workbook)
    directory = (entry('Root Entry', 5, child=2, start=mini_start, size=len(mini))
                 + entry('Workbook', 2, start=wb_start, size=len(workbook))
                 + entry('\x05SummaryInformation', 2, left=1, right=3, start=0, size=len(small))
                 + entry('Storage', 1, child=4)
                 + entry('Inner', 2, start=inner_start, size=len(inner)))
    sectors[0] = pad(directory)
    fat_bytes = struct.pack('<%dI' % len(fat), *fat).ljust(ss, b'\xff')
    header = bytearray(b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1'.ljust(ss, b'\0'))
    struct.pack_into('<HHHHH', header, 24, 0x3E, 4 if shift == 12 else 3, 0xFFFE, shift, 6)
    struct.pack_into('<IIIIIIIII', header, 40, 0, 1, dir_start, 0, CUTOFF, minifat_start,
                     len(minifat_bytes) // ss, 1 if with_dif else END, 1 if with_dif else 0)
    difat = [0] + [FREE] * 108
    dif = b''
    if with_dif:
        # The header's list ends at once; the one FAT sector is named by the DIF sector.
        difat = [END] + [FREE] * 108
        dif = struct.pack('<I', 0).ljust(ss - 4, b'\xff') + struct.pack('<I', END)
    struct.pack_into('<109I', header, 76, *difat)
    return bytes(header) + fat_bytes + dif + b''.join(sectors)


def main():
    out = os.path.join(HERE, 'CompoundFile')
    os.makedirs(out, exist_ok=True)
    for name, data in (('sectors512', build(9)), ('sectors4096', build(12)), ('dif', build(9, True))):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
