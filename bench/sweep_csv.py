"""The CSV and TXT things of the scale sweep (bench/scale_sweep.py): what the statement road
repeats, written n times into a statement a bank could have exported. Every file is a statement
(a header line and at least one line of date, description, amount), so each goes to QFX; n = 0 is
the plain statement of a header and three lines.
"""
from sweep_common import Thing

MERCHANTS = ["POS PURCHASE MAPLE STREET GROCERY #{}", "ACH DEBIT RIVERTON ELECTRIC CO", "PAYROLL DEPOSIT NORTHWIND",
             "CHECK {}", "ATM WITHDRAWAL 5TH AVE BRANCH", "ONLINE TRANSFER TO SAVINGS XXXX5530",
             "DEBIT CARD PURCHASE CORNER HARDWARE", "ZELLE FROM MARISOL VEGA", "RECURRING PAYMENT HOLLOWAY GYM",
             "BRIGHTWAY BOOKS INC", "INTEREST PAYMENT", "MONTHLY SERVICE FEE", "MOBILE DEPOSIT REF {}"]
WORDS = ["alpha", "bravo", "cedar", "delta", "ember", "fjord", "grove", "harbor", "iris", "juniper",
         "kestrel", "linden", "meadow", "nectar", "orchid", "prairie", "quartz", "ridge", "sable", "tundra"]
PLAIN_LINES = 3


def date(i):
    return f"{1 + (i // 2000) % 12:02d}/{1 + (i // 70) % 28:02d}/{2015 + (i // 24000) % 10}"


def amount(i):
    cents = (i * 7919) % 25000 + 1
    if i % 5:
        cents = -cents
    return f"{'-' if cents < 0 else ''}{abs(cents) // 100}.{abs(cents) % 100:02d}"


def payee(i):
    return MERCHANTS[(i * 7) % len(MERCHANTS)].format(1000 + (i * 31) % 9000)


def text(i, length):
    """length characters of varied words for item i."""
    out, size, k = [], 0, i
    while size < length:
        out.append(WORDS[k % 20])
        size += len(out[-1]) + 1
        k = (k * 7 + 3) % 1000003
    return " ".join(out)[:length]


def write_text(path, data):
    raw = data.encode("utf-8")
    with open(path, "wb") as f:
        f.write(raw)
    return len(raw)


def lines(n, sep=","):
    rows = [sep.join(["Date", "Description", "Amount"])]
    rows += [sep.join([date(i), payee(i), amount(i)]) for i in range(PLAIN_LINES + n)]
    return "\r\n".join(rows) + "\r\n"


def columns(n):
    """n more columns of varied text beside date, description and amount, on a few lines."""
    head = ["Date", "Description", "Amount"] + [f"Note {k}" for k in range(n)]
    rows = [",".join(head)]
    for i in range(PLAIN_LINES + 5):
        rows.append(",".join([date(i), payee(i), amount(i)] + [text(i * 13 + k, 4 + k % 9) for k in range(n)]))
    return "\r\n".join(rows) + "\r\n"


def line_length(n):
    """A memo n characters long on each of a few lines."""
    rows = ["Date,Description,Amount,Memo"]
    rows += [",".join([date(i), payee(i), amount(i), text(i, n)]) for i in range(PLAIN_LINES + 5)]
    return "\r\n".join(rows) + "\r\n"


def quoted_lines_one_field(n):
    """One quoted memo that runs over n lines, between ordinary lines."""
    memo = '"' + "\r\n".join(text(k, 20 + k % 30) for k in range(n + 1)) + '"'
    rows = ["Date,Description,Amount,Memo", ",".join([date(0), payee(0), amount(0), memo])]
    rows += [",".join([date(i), payee(i), amount(i), "plain"]) for i in range(1, PLAIN_LINES + 1)]
    return "\r\n".join(rows) + "\r\n"


def quoted_lines_many_fields(n):
    """n lines whose quoted description runs over two lines and holds a doubled quote."""
    rows = ["Date,Description,Amount"]
    for i in range(PLAIN_LINES + n):
        rows.append(",".join([date(i), f'"{payee(i)}\n""{text(i, 12)}"" ref {i}"', amount(i)]))
    return "\r\n".join(rows) + "\r\n"


def csv(name, base, make):
    return Thing(f"csv: {name}", ".csv", lambda path, n: write_text(path, make(n)), base, True)


THINGS = [
    csv("lines", 8000, lines),
    Thing("txt: tab-separated lines", ".txt", lambda path, n: write_text(path, lines(n, "\t")), 8000, True),
    csv("columns", 64, columns),
    csv("line length", 4000, line_length),
    csv("lines in one quoted field", 1000, quoted_lines_one_field),
    csv("quoted fields across lines", 4000, quoted_lines_many_fields),
]
