#!/usr/bin/env bash
# Runs one fuzz target of tests/fuzz/ for a while, building the fuzzing build first when
# needed (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz). The inputs it finds go to build-fuzz/corpus/TARGET (kept between runs, not
# committed); an input that fails goes to build-fuzz/artifacts/TARGET/ and, once the fault is
# mended, belongs in tests/fuzz/regressions/TARGET/, where the test build replays it.
#
# Usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   TARGET: TextRoad, StatementLines, LinePacking, BankDirectoryLine, IniFile, OFXReader, BiffStrings, ModelRecords,
#   FormulaText, FormulaRecords, NumberFormat, WorkbookStream, CompoundFile, RecordLoader,
#   ZipReader, XmlReader, PackageReader, XlsxOpen, XlsxCellScan, FilePass, EncryptionInfo,
#   WorkbookEditing, SheetLists or OlderFormats
#   (tests/fuzz/<TARGET>Fuzz.cpp)
# Environment: MORAVEX_FUZZ_BUILD (build folder, default build-fuzz), MORAVEX_FUZZ_JOBS
# (compile jobs, default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
TARGET=$1
RUN_SECONDS=$2
shift 2
if [ ! -f "tests/fuzz/${TARGET}Fuzz.cpp" ]; then
  echo "no fuzz target $TARGET (tests/fuzz/${TARGET}Fuzz.cpp)" >&2
  exit 2
fi
BUILD=${MORAVEX_FUZZ_BUILD:-build-fuzz}

# Several targets are often started side by side: one build at a time in the folder.
mkdir -p "$BUILD"
(
  flock 9
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMORAVEX_FUZZ=ON -DMORAVEX_BUILD_GUI=OFF -DMORAVEX_BUILD_TESTS=OFF >/dev/null
  else
    # Configure again so that a target added since the folder was made is known.
    cmake -S . -B "$BUILD" >/dev/null
  fi
  cmake --build "$BUILD" --target "fuzz_$TARGET" -j "${MORAVEX_FUZZ_JOBS:-3}" >/dev/null
) 9>"$BUILD/.build-lock"

# Seeds: the sample files of the kind the target reads, and every input that once failed.
case "$TARGET" in
  TextRoad|StatementLines|LinePacking) SEEDS=(tests/fixtures/statements) ;;
  BankDirectoryLine) SEEDS=(tests/fixtures/fidir) ;;
  IniFile) SEEDS=(tests/fixtures/ini) ;;
  OFXReader) SEEDS=(tests/fixtures/ofx tests/fixtures/qfx) ;;
  ModelRecords) SEEDS=(tests/fuzz/corpus/ModelRecords) ;;
  # The workbooks the program refuses, each for a reason of its own.
  XlsxOpen) SEEDS=(tests/fuzz/corpus/XlsxOpen tests/fixtures/openfail) ;;
  CompoundFile) SEEDS=(tests/fuzz/corpus/CompoundFile tests/fixtures/openfail) ;;
  # Other targets: their committed seed corpus, when they have one.
  *) SEEDS=(); [ -d "tests/fuzz/corpus/$TARGET" ] && SEEDS=("tests/fuzz/corpus/$TARGET") ;;
esac
[ -d "tests/fuzz/regressions/$TARGET" ] && SEEDS+=("tests/fuzz/regressions/$TARGET")
CORPUS="$BUILD/corpus/$TARGET"
ARTIFACTS="$BUILD/artifacts/$TARGET"
mkdir -p "$CORPUS" "$ARTIFACTS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$BUILD/fuzz_$TARGET" -max_total_time="$RUN_SECONDS" -timeout=10 -rss_limit_mb=2048 \
  -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$ARTIFACTS/" "$@" "$CORPUS" "${SEEDS[@]}"
