#!/usr/bin/python3
"""Seeds of the FilePass and EncryptionInfo fuzz targets, taken from the encrypted fixtures
(tests/fixtures/encryption).

FilePass/<fixture>-<flags>: the input layout of FilePassFuzz.cpp: a flag byte (1: the stand-in
factory; 2: the password "secret"), the FILEPASS body's length and bytes, then the records
after it as stored (encrypted), each as its 16-bit length and body, a header's 4 bytes apart.
EncryptionInfo/<fixture>: the "EncryptionInfo" stream of each encrypted package.

Needs Debian's python3-olefile. Run:  /usr/bin/python3 make_encryption_seeds.py
"""
import os
import struct

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, '..', '..', 'fixtures', 'encryption')
FILEPASS = 0x002F


def records(stream):
    recs, at = [], 0
    while at + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, at)
        if rid == 0:
            break
        recs.append((rid, stream[at + 4:at + 4 + size]))
        at += 4 + size
    return recs


def main():
    for kind in ('FilePass', 'EncryptionInfo'):
        os.makedirs(os.path.join(HERE, kind), exist_ok=True)
    for name in sorted(os.listdir(FIXTURES)):
        path = os.path.join(FIXTURES, name)
        if name.endswith('.xls') and '.plain.' not in name:
            recs = records(olefile.OleFileIO(path).openstream('Workbook').read())
            at = [k for k, (rid, _) in enumerate(recs) if rid == FILEPASS][0]
            body = recs[at][1]
            after = b''.join(struct.pack('<H', len(b)) + b for _, b in recs[at + 1:at + 40])
            flags = (1,) if 'cryptoapi' in name else (0, 2)
            for f in flags:
                with open(os.path.join(HERE, 'FilePass', '%s-%d' % (name[:-4], f)), 'wb') as out:
                    out.write(bytes([f]) + struct.pack('<H', len(body)) + body + after)
        elif name.endswith('.xlsx') and '.plain.' not in name:
            info = olefile.OleFileIO(path).openstream('EncryptionInfo').read()
            with open(os.path.join(HERE, 'EncryptionInfo', name[:-5]), 'wb') as out:
                out.write(info)


if __name__ == '__main__':
    main()
