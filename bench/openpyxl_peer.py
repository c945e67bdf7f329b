#!/usr/bin/python3
"""The openpyxl peer of bench_XlsxRoadBench: openpyxl reads a workbook in read-only mode.

Opens the file read-only and reads the value of every cell of every sheet (dates come out
as datetime values through the cell styles). Prints one line: the seconds taken by the
open and the reads (the interpreter's start left out) and the number of cells read.

Needs Debian's python3-openpyxl, seen by /usr/bin/python3.
Run:  /usr/bin/python3 openpyxl_peer.py FILE.xlsx
"""
import sys
import time

import openpyxl


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: openpyxl_peer.py FILE.xlsx')
    start = time.perf_counter()
    book = openpyxl.load_workbook(sys.argv[1], read_only=True)
    cells = 0
    for sheet in book.worksheets:
        for row in sheet.iter_rows(values_only=True):
            for value in row:
                cells += value is not None
    book.close()
    seconds = time.perf_counter() - start
    print('%.6f %d' % (seconds, cells))


if __name__ == '__main__':
    main()
