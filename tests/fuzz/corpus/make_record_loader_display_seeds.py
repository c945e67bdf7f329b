#!/usr/bin/python3
"""Seeds of the RecordLoader fuzz target from the binary workbooks of tests/fixtures/display:
the "Workbook" stream of each, as xlrd's compound-file reader gives it, into RecordLoader/.

Needs Debian's python3-xlrd (1.2). Run from anywhere:
  /usr/bin/python3 tests/fuzz/corpus/make_record_loader_display_seeds.py
"""
import pathlib

from xlrd import compdoc

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent.parent / "fixtures" / "display"


def main():
    for path in sorted(FIXTURES.glob("*.xls")):
        doc = compdoc.CompDoc(path.read_bytes())
        stream = doc.get_named_stream("Workbook")
        (HERE / "RecordLoader" / path.stem).write_bytes(stream)


if __name__ == "__main__":
    main()
