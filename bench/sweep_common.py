"""What the scale sweep (bench/scale_sweep.py) asks of each thing it sweeps.

A thing is one structure a reader repeats (rows of a sheet, shared strings, BIFF MULRK records,
lines of a CSV file ...). Its writer makes a file holding it n times; n = 0 is the plain file of
the same kind, the base against which the thing's memory is counted. The sweep writes each thing
at n, 4n and 16n, runs the export on each file as a process of its own and checks that CPU time
grows at most 5x per 4x and that the peak memory beyond the plain file's stays within 20x the
content (the uncompressed XML of the package's parts, or the bytes of the records).
"""
from dataclasses import dataclass
from typing import Callable


@dataclass
class Thing:
    # Shown in the table, e.g. "xlsx: shared strings" or "xls BIFF8: MULRK cells".
    name: str
    # The file's extension, which decides the road: ".xlsx", ".xls", ".csv" or ".txt".
    suffix: str
    # write(path, n) writes the file holding the thing n times and returns its content in
    # bytes: the uncompressed parts of a package, the records of a workbook stream, the bytes
    # of a text file.
    write: Callable[[str, int], int]
    # The n at which the file takes about a tenth of a second to export.
    base: int
    # True when the file is a statement the converter reads, so that it is also taken to QFX.
    statement: bool = False
    # The largest n the file's kind allows (columns of a sheet, breaks ...); 0: no bound. The
    # sweep stops doubling n where 16n would pass it.
    limit: int = 0
