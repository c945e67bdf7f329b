"""The binary workbook things of the scale sweep (bench/scale_sweep.py), for every BIFF flavour
the loaders take: BIFF8 and BIFF5 in a compound file, the bare BIFF2, BIFF3 and BIFF4 worksheet
streams, and Pocket Excel.

Each thing is one structure a loader repeats, written n times into the plain workbook of its
flavour (n = 0: that plain workbook, a globals section with the fonts, formats and XFs a writer
puts there, and one sheet holding A1). The content is the bytes of the records, the workbook
stream before it is put in a compound file.

Standard library only; the compound file is written here (512-byte sectors, no mini stream: the
stream is padded to 4,096 bytes).
"""
import struct

from sweep_common import Thing

U16 = struct.Struct("<H")
U32 = struct.Struct("<I")
F64 = struct.Struct("<d")
HEAD = struct.Struct("<HH")


def w(v):
    return U16.pack(v & 0xFFFF)


def d(v):
    return U32.pack(v & 0xFFFFFFFF)


def f(v):
    return F64.pack(v)


def rec(rid, body):
    return HEAD.pack(rid, len(body)) + body


def continued(rid, body, size=8224):
    """A record whose body runs over CONTINUE records of at most size bytes each."""
    out = [rec(rid, body[:size])]
    for at in range(size, len(body), size):
        out.append(rec(0x003C, body[at:at + size]))
    return b"".join(out)


def chunks(items, size):
    for at in range(0, len(items), size):
        yield items[at:at + size]


def grid(n, max_rows, first_row=1):
    """Row and column of the k-th of n cells: rows of at least 16 cells, wider when the rows
    would run out (at most 256 columns)."""
    width = max(16, -(-n // (max_rows - first_row)))
    for k in range(n):
        r, c = divmod(k, width)
        yield first_row + r, c


# ---- the compound file ----------------------------------------------------------------------

def compound_file(stream, name):
    sector, per_fat, free, end, fat_sect, dif_sect = 512, 128, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
    stream = stream + b"\0" * max(0, 4096 - len(stream))
    data = -(-len(stream) // sector)
    fat = 1
    while True:
        dif = -(-(fat - 109) // 127) if fat > 109 else 0
        need = -(-(fat + dif + 1 + data) // per_fat)
        if need <= fat:
            break
        fat = need
    directory, first = fat + dif, fat + dif + 1
    table = [free] * (fat * per_fat)
    for i in range(fat):
        table[i] = fat_sect
    for i in range(dif):
        table[fat + i] = dif_sect
    table[directory] = end
    for i in range(data):
        table[first + i] = first + i + 1 if i + 1 < data else end
    head = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 + w(0x3E) + w(3) + w(0xFFFE) + w(9) + w(6) +
            b"\0" * 10 + d(fat) + d(directory) + d(0) + d(4096) + d(end) + d(0) + d(fat if dif else end) +
            d(dif) + b"".join(d(i if i < fat else free) for i in range(109)))
    body = [struct.pack(f"<{len(table)}I", *table)]
    for k in range(dif):
        ids = [109 + k * 127 + j for j in range(127)]
        body.append(b"".join(d(i if i < fat else free) for i in ids) + d(fat + k + 1 if k + 1 < dif else end))

    def entry(text, kind, child, start, size):
        encoded = text.encode("utf-16-le")
        return (encoded + b"\0" * (64 - len(encoded)) + w(len(encoded) + 2 if text else 0) + bytes([kind, 1]) +
                d(free) + d(free) + d(child) + b"\0" * 36 + d(start) + d(size) + d(0))

    body.append(entry("Root Entry", 5, 1, end, 0) + entry(name, 2, free, first, len(stream)) +
                entry("", 0, free, 0, 0) + entry("", 0, free, 0, 0))
    out = head + b"".join(body) + stream
    return out + b"\0" * ((first + data + 1) * sector - len(out))


# ---- BIFF8 ----------------------------------------------------------------------------------

def s8(text, count16=True):
    """A BIFF8 string: 8-bit characters when they fit, else UTF-16."""
    wide = any(ord(c) > 0xFF for c in text)
    chars = text.encode("utf-16-le") if wide else text.encode("latin-1")
    return (w(len(text)) if count16 else bytes([len(text)])) + bytes([1 if wide else 0]) + chars


class CellRecords:
    """The cell, row and column records that BIFF3 to BIFF8 write alike (a 16-bit XF), their
    texts in the flavour's string form (text)."""

    def cell(self, r, c, xf):
        return w(r) + w(c) + w(xf)

    def number(self, r, c, xf, v):
        return rec(0x0203, self.cell(r, c, xf) + f(v))

    def rk(self, r, c, xf, v):
        return rec(0x027E, self.cell(r, c, xf) + d((v << 2) | 2))

    def blank(self, r, c, xf):
        return rec(0x0201, self.cell(r, c, xf))

    def boolerr(self, r, c, xf, v):
        return rec(0x0205, self.cell(r, c, xf) + bytes([v & 1, 0]))

    def label(self, r, c, xf, text):
        return rec(0x0204, self.cell(r, c, xf) + self.text(text))

    def string(self, text):
        return rec(0x0207, self.text(text))

    def row(self, r, cols=16):
        return rec(0x0208, w(r) + w(0) + w(cols) + w(0xFF) + w(0) + w(0) + d(0x000F0100))

    def colinfo(self, first, last, xf=15):
        return rec(0x007D, w(first) + w(last) + w(12 * 256) + w(xf) + w(0) + w(0))


class Biff8(CellRecords):
    version, rows, suffix_stream = 0x0600, 65536, "Workbook"
    XF_GENERAL, XF_DATE, XF_MONEY = 15, 16, 17

    def text(self, text):
        return s8(text)

    def bof(self, kind):
        return rec(0x0809, w(self.version) + w(kind) + w(0x0DBB) + w(0x07CC) + d(0) + d(6))

    def font(self, name="Arial", bold=False):
        return rec(0x0031, w(200) + w(0) + w(0x7FFF) + w(700 if bold else 400) + w(0) + b"\0\0\0\0" + s8(name, False))

    def format(self, index, text):
        return rec(0x041E, w(index) + s8(text))

    def xf(self, font, fmt, style=False):
        return rec(0x00E0, w(font) + w(fmt) + w(0xFFF5 if style else 1) + b"\x20\0\0" +
                   bytes([0 if style else 0xF8]) + d(0) + d(0) + w(0x20C0))

    def boundsheet(self, name):
        return rec(0x0085, d(0) + b"\0\0" + s8(name, False))

    def globals_head(self):
        out = [self.bof(0x0005), rec(0x0042, w(1200)),
               rec(0x003D, w(0) + w(0) + w(0x3000) + w(0x1E00) + w(0x38) + w(0) + w(0) + w(1) + w(0x258)),
               rec(0x0022, w(0))]
        out += [self.font(bold=i == 4) for i in range(5)]
        out += [self.format(164, "mm/dd/yyyy"), self.format(165, "#,##0.00;-#,##0.00")]
        out += [self.xf(0, 0, True) for _ in range(15)]
        out += [self.xf(0, 0), self.xf(0, 164), self.xf(0, 165), self.xf(0, 1)]
        out.append(rec(0x0293, w(0x8000) + b"\0\xFF"))
        return b"".join(out)

    def sst(self, texts):
        if not texts:
            return b""
        body = d(len(texts)) + d(len(texts)) + b"".join(s8(t) for t in texts)
        return sst_records(body)

    def window2(self):
        return rec(0x023E, w(0x06B6) + w(0) + w(0) + d(0x40) + w(0) + w(0) + d(0))

    def workbook(self, sheet=b"", early=b"", late=b"", sst=(), sheets=None, a1=True):
        """The stream: globals (with early after the XFs and late after the sheet directory)
        and the sheets, the first holding A1 (unless a1 is false) and sheet's records."""
        sheets = [("Sheet1", (self.number(0, 0, 15, 1.0) if a1 else b"") + sheet)] + list(sheets or [])
        bodies = [self.bof(0x0010) + records + self.window2() + rec(0x000A, b"") for _, records in sheets]
        head = self.globals_head() + early
        directory = [self.boundsheet(name) for name, _ in sheets]
        tail = late + self.sst(list(sst)) + rec(0x000A, b"")
        offset = len(head) + sum(len(x) for x in directory) + len(tail)
        patched = []
        for entry, body in zip(directory, bodies):
            patched.append(entry[:4] + d(offset) + entry[8:])
            offset += len(body)
        return head + b"".join(patched) + tail + b"".join(bodies)

    def file(self, stream):
        return compound_file(stream, self.suffix_stream)

    def labelsst(self, r, c, xf, index):
        return rec(0x00FD, self.cell(r, c, xf) + d(index))

    def formula(self, r, c, xf, result, tokens, flags=0):
        return rec(0x0006, self.cell(r, c, xf) + result + w(flags) + d(0) + w(len(tokens)) + tokens)

    def mulrk(self, r, c, values, xf=15):
        return rec(0x00BD, w(r) + w(c) + b"".join(w(xf) + d((v << 2) | 2) for v in values) + w(c + len(values) - 1))

    def mulblank(self, r, c, count, xf=15):
        return rec(0x00BE, w(r) + w(c) + w(xf) * count + w(c + count - 1))

    def note(self, r, c, text):
        return rec(0x001C, w(r) + w(c) + w(0) + w(1) + s8("Author"))

    def hbreaks(self, rows):
        return rec(0x001B, w(len(rows)) + b"".join(w(r) + w(0) + w(255) for r in rows))

    def vbreaks(self, cols):
        return rec(0x001A, w(len(cols)) + b"".join(w(c) + w(0) + w(65535) for c in cols))

    def name_record(self, name, tokens):
        return rec(0x0018, w(0) + b"\0" + bytes([len(name)]) + w(len(tokens)) + w(0) + w(0) + b"\0\0\0\0" +
                   s8(name)[2:] + tokens)

    def int_tokens(self, a, b=None):
        tokens = b"\x1E" + w(a)
        return tokens if b is None else tokens + b"\x1E" + w(b) + b"\x03"

    def selection(self, r, c, refs):
        return rec(0x001D, b"\x03" + w(r) + w(c) + w(0) + w(len(refs)) +
                   b"".join(w(a) + w(a) + bytes([b, b]) for a, b in refs))


def sst_records(body):
    """The SST body over CONTINUE records, each string kept whole in one record, as writers
    put short strings."""
    records, current, rest, k = [], bytearray(body[:8]), body[8:], 0
    while k < len(rest):
        count = rest[k] | (rest[k + 1] << 8)
        size = 3 + count * (2 if rest[k + 2] & 1 else 1)
        if len(current) + size > 8224:
            records.append(bytes(current))
            current = bytearray()
        current += rest[k:k + size]
        k += size
    records.append(bytes(current))
    return rec(0x00FC, records[0]) + b"".join(rec(0x003C, r) for r in records[1:])


# ---- BIFF5 ----------------------------------------------------------------------------------

def s5(text, count16=False):
    raw = text.encode("cp1252")
    return (w(len(raw)) if count16 else bytes([len(raw)])) + raw


class OldNotesAndBreaks:
    """Notes and page breaks as BIFF2 to BIFF5 write them: 8-bit note text, a row or column
    word a break."""

    def note(self, r, c, text):
        return rec(0x001C, w(r) + w(c) + s5(text, True))

    def hbreaks(self, rows):
        return rec(0x001B, w(len(rows)) + b"".join(w(r) for r in rows))

    def vbreaks(self, cols):
        return rec(0x001A, w(len(cols)) + b"".join(w(c) for c in cols))


class Biff5(OldNotesAndBreaks, Biff8):
    version, rows, suffix_stream = 0x0500, 16384, "Book"

    def text(self, text):
        return s5(text, True)

    def bof(self, kind):
        return rec(0x0809, w(self.version) + w(kind) + w(0x0DBB) + w(0x07CC))

    def font(self, name="Arial", bold=False):
        return rec(0x0031, w(200) + w(0) + w(0x7FFF) + w(700 if bold else 400) + w(0) + b"\0\0\0\0" + s5(name))

    def format(self, index, text):
        return rec(0x041E, w(index) + s5(text))

    def xf(self, font, fmt, style=False):
        return rec(0x00E0, w(font) + w(fmt) + w(0xFFF5 if style else 1) + b"\x20" +
                   bytes([0 if style else 0xF8]) + d(0x20C0) + d(0))

    def boundsheet(self, name):
        return rec(0x0085, d(0) + b"\0\0" + s5(name))

    def globals_head(self):
        return super().globals_head().replace(rec(0x0042, w(1200)), rec(0x0042, w(1252)), 1)

    def window2(self):
        return rec(0x023E, w(0x06B6) + w(0) + w(0) + d(0x40))

    def name_record(self, name, tokens):
        return rec(0x0018, w(0) + b"\0" + bytes([len(name)]) + w(len(tokens)) + w(0) + w(0) + b"\0\0\0\0" +
                   name.encode("cp1252") + tokens)


# ---- BIFF2, BIFF3, BIFF4: one worksheet, a bare stream ---------------------------------------

class Biff2(OldNotesAndBreaks):
    rows = 16384
    XF_GENERAL, XF_DATE, XF_MONEY = 0, 1, 2

    def bof(self):
        return rec(0x0009, w(2) + w(0x0010))

    def prelude(self):
        out = [rec(0x0042, w(1252)), self.font()]
        out += [self.format(k, t) for k, t in enumerate(["General", "mm/dd/yyyy", "#,##0.00;-#,##0.00"])]
        out += [self.xf(0, k) for k in range(3)]
        return b"".join(out)

    def font(self, name="Arial"):
        return rec(0x0031, w(200) + w(0) + s5(name))

    def format(self, index, text):
        return rec(0x001E, s5(text))

    def xf(self, font, fmt):
        return rec(0x0043, bytes([font & 0xFF, 0, fmt & 0x3F, 0]))

    def workbook(self, sheet=b"", early=b"", a1=True):
        return (self.bof() + self.prelude() + early + (self.number(0, 0, 0, 1.0) if a1 else b"") + sheet +
                rec(0x000A, b""))

    def file(self, stream):
        return stream

    def cell(self, r, c, xf):
        return w(r) + w(c) + bytes([xf & 0x3F, 0, 0])

    def number(self, r, c, xf, v):
        return rec(0x0003, self.cell(r, c, xf) + f(v))

    def integer(self, r, c, xf, v):
        return rec(0x0002, self.cell(r, c, xf) + w(v))

    def blank(self, r, c, xf):
        return rec(0x0001, self.cell(r, c, xf))

    def boolerr(self, r, c, xf, v):
        return rec(0x0005, self.cell(r, c, xf) + bytes([v & 1, 0]))

    def label(self, r, c, xf, text):
        return rec(0x0004, self.cell(r, c, xf) + s5(text))

    def formula(self, r, c, xf, result, tokens):
        return rec(0x0006, self.cell(r, c, xf) + result + b"\0" + bytes([len(tokens)]) + tokens)

    def string(self, text):
        return rec(0x0007, s5(text))

    def row(self, r, cols=16):
        return rec(0x0008, w(r) + w(0) + w(cols) + w(0x80FF) + w(0) + b"\0" + w(0))

    def colinfo(self, first, last, xf=0):
        return rec(0x0024, bytes([first, last]) + w(12 * 256))

    def name_record(self, name, tokens):
        return rec(0x0018, b"\0\0\0" + bytes([len(name), len(tokens)]) + name.encode("cp1252") + tokens)

    int_tokens, selection = Biff8.int_tokens, Biff8.selection


class Biff3(CellRecords, Biff2):
    bof_id, formula_id, xf_id = 0x0209, 0x0206, 0x0243
    XF_GENERAL, XF_DATE, XF_MONEY = 0, 1, 2

    def text(self, text):
        return s5(text, True)

    def bof(self):
        return rec(self.bof_id, w(0x0300) + w(0x0010) + w(0))

    def font(self, name="Arial"):
        return rec(0x0231, w(200) + w(0) + w(0x7FFF) + s5(name))

    def xf(self, font, fmt):
        return rec(self.xf_id, bytes([font & 0xFF, fmt & 0xFF, 1, 0]) + w(0) + w(0x0001) + d(0))

    def formula(self, r, c, xf, result, tokens):
        return rec(self.formula_id, self.cell(r, c, xf) + result + w(0) + w(len(tokens)) + tokens)

    def name_record(self, name, tokens):
        return rec(0x0218, w(0) + b"\0" + bytes([len(name)]) + w(len(tokens)) + name.encode("cp1252") + tokens)


class Biff4(Biff3):
    bof_id, formula_id, xf_id = 0x0409, 0x0406, 0x0443

    def bof(self):
        return rec(self.bof_id, w(0x0400) + w(0x0010) + w(0))

    def format(self, index, text):
        return rec(0x041E, w(index) + s5(text))

    def xf(self, font, fmt):
        return rec(self.xf_id, bytes([font & 0xFF, fmt & 0xFF]) + w(1) + b"\x20\0" + w(0x0001) + d(0) + d(0))


# ---- Pocket Excel (version 2: UTF-16 texts) -------------------------------------------------

def tp(text):
    return text.encode("utf-16-le")


class Pxl:
    rows = 65536
    XF_GENERAL, XF_DATE, XF_MONEY = 0, 1, 2

    def bof(self, kind):
        return b"\x09" + w(0x010F) + w(kind)

    def font(self, name="Arial"):
        return b"\x31" + w(200) + w(0) + b"\0\0" + w(400) + w(0) + b"\0\0\0\0" + bytes([len(name)]) + tp(name)

    def format(self, index, text):
        return b"\x1E" + bytes([len(text)]) + tp(text)

    def xf(self, font, fmt):
        fixed = bytearray(w(font) + w(fmt) + w(0) + b"\0" * 16)
        fixed[14] = 0xFF
        return b"\xE0" + bytes(fixed)

    def boundsheet(self, name):
        return b"\x85\x00" + bytes([len(name)]) + tp(name)

    def workbook(self, sheet=b"", early=b"", sheets=None, a1=True):
        sheets = [("Sheet1", (self.number(0, 0, 0, 1.0) if a1 else b"") + sheet)] + list(sheets or [])
        head = [self.bof(0x0005), self.font()]
        head += [self.format(k, t) for k, t in enumerate(["General", "mm/dd/yyyy", "#,##0.00;-#,##0.00"])]
        head += [self.xf(0, 233 + k) for k in range(3)]
        head.append(early)
        head += [self.boundsheet(name) for name, _ in sheets]
        head.append(b"\x0A")
        return b"".join(head) + b"".join(self.bof(0x0010) + body + b"\x0A" for _, body in sheets)

    def file(self, stream):
        return stream

    def cell(self, kind, r, c, xf):
        return bytes([kind]) + w(r) + bytes([c]) + w(xf)

    def number(self, r, c, xf, v):
        return self.cell(0x03, r, c, xf) + f(v)

    def blank(self, r, c, xf):
        return self.cell(0x01, r, c, xf)

    def boolerr(self, r, c, xf, v):
        return self.cell(0x05, r, c, xf) + bytes([v & 1, 0])

    def label(self, r, c, xf, text):
        return self.cell(0x04, r, c, xf) + w(len(text)) + tp(text)

    def formula(self, r, c, xf, result, tokens):
        return self.cell(0x06, r, c, xf) + result + b"\0" + w(len(tokens)) + tokens

    def string(self, text):
        return b"\x07" + w(len(text)) + tp(text)

    def row(self, r, cols=16):
        return b"\x08" + w(r) + w(255) + b"\0\0" + w(0)

    def colinfo(self, first, last, xf=0):
        return b"\x7D" + w(first) + w(last) + w(12 * 256) + w(xf) + b"\0"

    def name_record(self, name, tokens):
        return b"\x18\0\0" + bytes([len(name)]) + w(len(tokens)) + w(0xFFFF) + tp(name) + tokens

    int_tokens = Biff8.int_tokens

    def selection(self, r, c, refs):
        return b"\x1D" + w(r) + bytes([c]) + w(r) + bytes([c]) + w(3) + b"\0"


# ---- the things ------------------------------------------------------------------------------

FLAVOURS = {"BIFF8": Biff8(), "BIFF5": Biff5(), "BIFF2": Biff2(), "BIFF3": Biff3(), "BIFF4": Biff4(),
            "Pocket Excel": Pxl()}
SUFFIX = {"Pocket Excel": ".pxl"}
THREE = f(3.0)
TEXT_RESULT = d(0) + d(0xFFFF0000)
PAYEES = ["GROCERY OUTLET", "CITY WATER DEPT", "PAYROLL ACME CORP", "FUEL STOP 22", "BOOKSHOP",
          "PHARMACY", "ELECTRIC CO", "RESTAURANT ROMA", "HARDWARE DEPOT", "TRANSFER TO SAVINGS"]


def cells(x, n, make):
    return b"".join(make(r, c, k) for k, (r, c) in enumerate(grid(n, x.rows)))


def sheet_thing(make):
    """A thing whose n copies are records of the first sheet."""
    return lambda x, n: x.workbook(sheet=make(x, n))


def early_thing(make, cells_of=None):
    """A thing of the workbook's tables (BIFF2-4: the records before the cells)."""
    return lambda x, n: x.workbook(early=make(x, n), sheet=cells_of(x, n) if cells_of else b"")


def statement(x, n):
    rows = [x.label(0, 0, x.XF_GENERAL, "Date"), x.label(0, 1, x.XF_GENERAL, "Payee"),
            x.label(0, 2, x.XF_GENERAL, "Amount")]
    seed = 20240101
    for r in range(1, max(n, 1) + 1):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        cents = (seed >> 4) % 25000 + 1
        amount = -cents / 100 if (seed >> 20) % 5 else cents * 4 / 100
        rows.append(x.number(r, 0, x.XF_DATE, 42005 + r // 20))
        rows.append(x.label(r, 1, x.XF_GENERAL, PAYEES[(seed >> 8) % len(PAYEES)]))
        rows.append(x.number(r, 2, x.XF_MONEY, amount))
    return x.workbook(sheet=b"".join(rows), a1=False)


def breaks(x, n, vertical):
    if vertical:
        places = [1 + k % 255 for k in range(n)]
        return b"".join(x.vbreaks(p) for p in chunks(places, 255))
    places = [1 + k % (x.rows - 2) for k in range(n)]
    return b"".join(x.hbreaks(p) for p in chunks(places, 1000))


def extra_sheets(x, n):
    return [(f"S{k}", x.number(0, 0, x.XF_GENERAL, float(k))) for k in range(n)]


def formula_cells(x, n, text):
    if not text:
        return cells(x, n, lambda r, c, k: x.formula(r, c, x.XF_GENERAL, THREE, x.int_tokens(1, 2)))
    return cells(x, n, lambda r, c, k: x.formula(r, c, x.XF_GENERAL, TEXT_RESULT, x.int_tokens(1, 2)) +
                 x.string(f"t{k % 1000}"))


def exp_formula(x, r, c, head):
    return x.formula(r, c, x.XF_GENERAL, THREE, b"\x01" + w(head[0]) + w(head[1]), 0x0008)


def shared_formulas(x, n):
    """Blocks of 64 formulas down a column sharing one SHRFMLA (=left neighbour + 1)."""
    # A relative reference to the cell on the left: BIFF8 keeps the flags in the column word,
    # BIFF5 in the row word beside a one-byte column.
    ref = b"\x4C" + (w(0xC000) + b"\xFF" if isinstance(x, Biff5) else w(0) + w(0xC0FF))
    tokens = ref + b"\x1E" + w(1) + b"\x03"
    out, width = [], max(16, -(-n // (64 * (x.rows // 64 - 1))))
    for k in range(0, n, 64):
        block = k // 64
        r0, c = 1 + (block // width) * 64, 1 + block % width
        size = min(64, n - k)
        for j in range(size):
            out.append(exp_formula(x, r0 + j, c, (r0, c)))
            if j == 0:
                out.append(rec(0x04BC, w(r0) + w(r0 + size - 1) + bytes([c, c, 0, size]) + w(len(tokens)) + tokens))
    return b"".join(out)


def array_formulas(x, n):
    tokens = x.int_tokens(1, 2)
    return cells(x, n, lambda r, c, k: exp_formula(x, r, c, (r, c)) +
                 rec(0x0221, w(r) + w(r) + bytes([c, c]) + w(0) + d(0) + w(len(tokens)) + tokens))


def names(x, n):
    return b"".join(x.name_record(f"N{k}", x.int_tokens(k % 30000)) for k in range(n))


def styles(x, n):
    return b"".join(rec(0x0293, w(15) + s8(f"Style {k}")) for k in range(n))


def merged(x, n):
    areas = [w(r) + w(r) + w(c) + w(c + 1) for r, c in ((1 + k // 128, 2 * (k % 128)) for k in range(n))]
    return b"".join(rec(0x00E5, w(len(p)) + b"".join(p)) for p in chunks(areas, 1026))


def self_supbook():
    return rec(0x01AE, w(1) + w(0x0401))


def extern_refs(x, n):
    refs = [w(0) + w(0) + w(0) for _ in range(n)]
    body = w(n) + b"".join(refs)
    out = [rec(0x0017, body[:2 + 6 * 1370])]
    for at in range(2 + 6 * 1370, len(body), 6 * 1370):
        out.append(rec(0x003C, body[at:at + 6 * 1370]))
    return self_supbook() + b"".join(out)


def supbooks(x, n):
    return b"".join(rec(0x01AE, w(1) + s8(f"\x01book{k}.xls") + s8("Data")) for k in range(n))


def extern_names(x, n):
    book = rec(0x01AE, w(1) + s8("\x01book.xls") + s8("Data"))
    return book + b"".join(rec(0x0023, w(0) + w(0) + w(0) + bytes([len(f"E{k}")]) + b"\0" + f"E{k}".encode() +
                                w(2) + b"\x1C\x17") for k in range(n))


def extern_sheets5(x, n):
    return b"".join(rec(0x0017, s5("\x03" + f"S{k}")) for k in range(n))


STD_LINK = bytes.fromhex("D0C9EA79F9BACE118C8200AA004BA90B")
URL_MONIKER = bytes.fromhex("E0C9EA79F9BACE118C8200AA004BA90B")


def hyperlinks(x, n):
    def one(r, c, k):
        url = f"http://example.com/{k}".encode("utf-16-le") + b"\0\0"
        return rec(0x01B8, w(r) + w(r) + w(c) + w(c) + STD_LINK + d(2) + d(3) + URL_MONIKER + d(len(url)) + url)
    return cells(x, n, one)


def conditional_formats(x, n):
    def one(r, c, k):
        return (rec(0x01B0, w(1) + w(k << 1) + w(r) + w(r) + w(c) + w(c) + w(1) + w(r) + w(r) + w(c) + w(c)) +
                rec(0x01B1, b"\x01\x03" + w(3) + w(0) + d(0x003FFFFF) + w(0) + b"\x1E" + w(1)))
    return cells(x, n, one)


def validations(x, n):
    empty = w(1) + b"\0\0"
    dvs = cells(x, n, lambda r, c, k: rec(0x01BE, d(0x00000101) + empty * 4 + w(3) + w(0) + b"\x1E" + w(10) +
                                          w(0) + w(0) + w(1) + w(r) + w(r) + w(c) + w(c)))
    return rec(0x01B2, w(0) + d(0) + d(0) + d(0xFFFFFFFF) + d(n)) + dvs


def dbcells(x, n):
    return b"".join(rec(0x00D7, d(100) + w(20) + w(14) + w(14) + w(14)) for _ in range(n))


def continue_chain(rid):
    return lambda x, n: rec(rid, bytes(8224)) + b"".join(rec(0x003C, bytes(8224)) for _ in range(n))


def sst_strings(x, n):
    texts = [f"Shared text number {k}" for k in range(n)]
    sheet = cells(x, n, lambda r, c, k: x.labelsst(r, c, 15, k))
    return x.workbook(sheet=sheet, sst=texts)


def pxl_selection(x, n):
    return b"".join(x.selection(k % 1000, k % 200, None) for k in range(n))


def selections(x, n):
    if isinstance(x, Pxl):
        return pxl_selection(x, n)
    return b"".join(x.selection(k % 1000, k % 200, [(k % 1000, k % 200)] * 4) for k in range(n))


def xf_cells(x, n, first):
    limit = 62 if isinstance(x, Biff2) and not isinstance(x, Biff3) else 60000
    return cells(x, n, lambda r, c, k: x.number(r, c, first + (k % limit), 1.5))


COMMON = [
    ("NUMBER cells", 4000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.number(r, c, x.XF_GENERAL, k + .5)))),
    ("LABEL cells", 4000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.label(r, c, x.XF_GENERAL, f"text {k}")))),
    ("BLANK cells", 4000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.blank(r, c, x.XF_MONEY)))),
    ("BOOLERR cells", 4000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.boolerr(r, c, x.XF_GENERAL, k)))),
    ("FORMULA cells", 4000, sheet_thing(lambda x, n: formula_cells(x, n, False))),
    ("FORMULA cells + STRING", 4000, sheet_thing(lambda x, n: formula_cells(x, n, True))),
    ("FORMAT records", 2000, early_thing(lambda x, n: b"".join(x.format(166 + k % 60000, f'0.{"0" * (1 + k % 9)}" u{k}"')
                                                                for k in range(n)))),
    ("FONT records", 2000, early_thing(lambda x, n: b"".join(x.font(f"Font{k}") for k in range(n)))),
    ("NAME records", 1000, None),
    ("ROW records", 10000, sheet_thing(lambda x, n: b"".join(x.row(1 + k % (x.rows - 2)) for k in range(n)))),
    ("COLINFO records", 5000, sheet_thing(lambda x, n: b"".join(x.colinfo(k % 256, k % 256) for k in range(n)))),
    ("SELECTION records", 5000, sheet_thing(selections)),
    ("statement rows", 5000, statement),
]


def name_thing(x, n):
    if isinstance(x, Biff8):
        return x.workbook(late=names(x, n))
    return x.workbook(early=names(x, n))


def xf_thing(x, n):
    first = {Biff8: 19, Biff5: 19}.get(type(x), 3)
    return x.workbook(early=b"".join(x.xf(0, 0) for _ in range(n)), sheet=xf_cells(x, n, first))


BIFF58 = [
    ("RK cells", 4000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.rk(r, c, x.XF_GENERAL, k)))),
    ("MULRK records (8 cells)", 500, sheet_thing(lambda x, n: b"".join(
        x.mulrk(1 + k // 32, 8 * (k % 32), range(k, k + 8)) for k in range(n)))),
    ("MULBLANK records (8 cells)", 500, sheet_thing(lambda x, n: b"".join(
        x.mulblank(1 + k // 32, 8 * (k % 32), 8) for k in range(n)))),
    ("shared formulas (SHRFMLA)", 4000, sheet_thing(shared_formulas)),
    ("array formulas (ARRAY)", 4000, sheet_thing(array_formulas)),
    ("XF records", 2000, xf_thing),
    ("sheets (BOUNDSHEET + substream)", 200, lambda x, n: x.workbook(sheets=extra_sheets(x, n))),
    ("horizontal page breaks", 5000, sheet_thing(lambda x, n: breaks(x, n, False))),
    ("vertical page breaks", 5000, sheet_thing(lambda x, n: breaks(x, n, True))),
    ("NOTE records", 2000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.note(r, c, f"note {k}")))),
    ("DBCELL records", 10000, sheet_thing(dbcells)),
    ("WINDOW2 records", 5000, sheet_thing(lambda x, n: x.window2() * n)),
    ("CONTINUE chain (PLS continued n times)", 200, sheet_thing(continue_chain(0x004D))),
]

ONLY = {
    "BIFF8": [
        ("SST strings over CONTINUE (LABELSST cells)", 4000, sst_strings),
        ("MERGEDCELLS areas", 5000, sheet_thing(merged)),
        ("STYLE records", 2000, early_thing(styles)),
        ("EXTERNSHEET refs (one record continued)", 5000, lambda x, n: x.workbook(late=extern_refs(x, n))),
        ("SUPBOOK records", 2000, lambda x, n: x.workbook(late=supbooks(x, n))),
        ("EXTERNNAME records", 2000, lambda x, n: x.workbook(late=extern_names(x, n))),
        ("HLINK records", 5000, sheet_thing(hyperlinks)),
        ("CONDFMT + CF records", 5000, sheet_thing(conditional_formats)),
        ("DVAL + DV records", 5000, sheet_thing(validations)),
        ("CONTINUE chain (DRAWINGGROUP continued n times)", 200,
         lambda x, n: x.workbook(late=continue_chain(0x00EB)(x, n))),
    ],
    "BIFF5": [
        ("EXTERNSHEET records", 2000, lambda x, n: x.workbook(late=extern_sheets5(x, n))),
    ],
    "BIFF2": [
        ("INTEGER cells", 4000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.integer(r, c, 0, k)))),
        ("XF records", 2000, xf_thing),
        ("NOTE records", 2000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.note(r, c, f"note {k}")))),
        ("horizontal page breaks", 5000, sheet_thing(lambda x, n: breaks(x, n, False))),
        ("COLUMNDEFAULT records", 5000, sheet_thing(lambda x, n: b"".join(
            rec(0x0020, w(k % 250) + w(k % 250 + 4) + b"\x01\0\0" * 4) for k in range(n)))),
    ],
    "Pocket Excel": [
        ("XF records", 2000, xf_thing),
        ("sheets (BOUNDSHEET + substream)", 200, lambda x, n: x.workbook(sheets=extra_sheets(x, n))),
    ],
}
for old in ("BIFF3", "BIFF4"):
    ONLY[old] = [
        ("RK cells", 4000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.rk(r, c, x.XF_GENERAL, k)))),
        ("XF records", 2000, xf_thing),
        ("NOTE records", 2000, sheet_thing(lambda x, n: cells(x, n, lambda r, c, k: x.note(r, c, f"note {k}")))),
        ("horizontal page breaks", 5000, sheet_thing(lambda x, n: breaks(x, n, False))),
        ("vertical page breaks", 5000, sheet_thing(lambda x, n: breaks(x, n, True))),
    ]
def writer(flavour, build):
    x = FLAVOURS[flavour]

    def write(path, n):
        stream = build(x, n)
        with open(path, "wb") as out:
            out.write(x.file(stream))
        return len(stream)
    return write


def make_things():
    found = []
    for flavour in FLAVOURS:
        listed = [(name, base, name_thing if name == "NAME records" else build) for name, base, build in COMMON]
        if flavour in ("BIFF8", "BIFF5"):
            listed += BIFF58
        listed += ONLY.get(flavour, [])
        for name, base, build in listed:
            found.append(Thing(f"xls {flavour}: {name}", SUFFIX.get(flavour, ".xls"), writer(flavour, build), base,
                               statement=name == "statement rows"))
    return found


THINGS = make_things()
