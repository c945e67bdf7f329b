#!/usr/bin/env bash
# Fails when a product source includes a header of a layer it may not depend on. Every
# library exports the repository root as its include folder, so the compiler alone would let
# statement/ include app/; this check is what keeps the layers pointing one way.
#
# Usage: scripts/check-layers.sh [REPOSITORY_ROOT]   (ctest runs it as "LayerCheck")
# Exit 0 when every include is allowed, 1 with one line per wrong include otherwise.
set -euo pipefail
ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$ROOT"

# The allowed edges, the one table later layers extend: "layer: the layers it may include
# directly". A layer may also include whatever those layers may include (downward, transitively),
# and its own files. tests/, bench/ and tests/fuzz/ are no layer and may include anything.
# Only app/ may include Qt.
LAYER_TABLE='
app:                  statement spreadsheet/api platform
statement:            platform
spreadsheet/api:      spreadsheet/xls spreadsheet/xlsx spreadsheet/api/numfmt
spreadsheet/api/numfmt: spreadsheet/core
spreadsheet/xls:      spreadsheet/workbook spreadsheet/xls/ole2 spreadsheet/crypto
spreadsheet/xlsx:     spreadsheet/workbook spreadsheet/xls/ole2 spreadsheet/xlsx/xml spreadsheet/xlsx/zip spreadsheet/crypto
spreadsheet/crypto:   spreadsheet/xls/ole2 spreadsheet/xlsx/xml
spreadsheet/xlsx/xml: spreadsheet/core
spreadsheet/xlsx/zip: spreadsheet/core
spreadsheet/xls/ole2: spreadsheet/core
spreadsheet/workbook: spreadsheet/formula
spreadsheet/formula:  spreadsheet/model
spreadsheet/model:    spreadsheet/core
spreadsheet/core:     platform
platform:
'
QT_LAYERS='app'

declare -A DIRECT=()
LAYERS=()
while read -r name deps; do
  [ -z "$name" ] && continue
  name=${name%:}
  LAYERS+=("$name")
  DIRECT[$name]="$deps"
done <<<"$LAYER_TABLE"

# The transitive closure of the table: ALLOWED[layer] = " dep dep ... ".
declare -A ALLOWED=()
closure() {
  local layer=$1 todo=("$1") seen=" " l d
  while [ ${#todo[@]} -gt 0 ]; do
    l=${todo[0]}
    todo=("${todo[@]:1}")
    for d in ${DIRECT[$l]-}; do
      case "$seen" in *" $d "*) continue ;; esac
      seen+="$d "
      todo+=("$d")
    done
  done
  ALLOWED[$layer]="$seen"
}
for l in "${LAYERS[@]}"; do closure "$l"; done

# The layer a repository path belongs to, left in LAYER: the longest layer folder it lies in
# (so that spreadsheet/core/x.h is spreadsheet/core, not spreadsheet); empty when none.
layer_of() {
  local l
  LAYER=""
  for l in "${LAYERS[@]}"; do
    [[ "$1" == "$l"/* && ${#l} -gt ${#LAYER} ]] && LAYER=$l
  done
  return 0
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

DIRS=()
for l in "${LAYERS[@]}"; do [ -d "$l" ] && DIRS+=("$l"); done
INCLUDE_RE='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'
# One pass of grep over every product source: "file:line:#include ...". A nested layer folder
# is also searched as part of its parent, so each file and line is kept once.
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  layer_of "$file"
  from=$LAYER
  [ -z "$from" ] && continue
  [[ "$text" =~ $INCLUDE_RE ]] || continue
  target=${BASH_REMATCH[2]}
  if [ "${BASH_REMATCH[1]}" = "<" ] && [[ "$target" =~ ^Q[A-Za-z]*(/|$) ]]; then
    [[ " $QT_LAYERS " == *" $from "* ]] || fail "$file:$line: $from may not include Qt ($target)"
    continue
  fi
  # A path from the repository root, or else one relative to the including file.
  layer_of "$target"
  resolved=$target
  if [ -z "$LAYER" ] && [ ! -e "$target" ]; then
    [ -e "${file%/*}/$target" ] || continue  # a system or generated header
    resolved=$(realpath -m --relative-to="$ROOT" "${file%/*}/$target")
    layer_of "$resolved"
  fi
  to=$LAYER
  if [ -z "$to" ]; then
    [[ "$resolved" == ../* ]] || fail "$file:$line: $from may not include $resolved (not product code)"
    continue
  fi
  [ "$to" = "$from" ] && continue
  [[ "${ALLOWED[$from]}" == *" $to "* ]] || fail "$file:$line: $from may not include $target ($to)"
done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inc' \
           '^[[:space:]]*#[[:space:]]*include' "${DIRS[@]}" 2>/dev/null | sort -u -t: -k1,1 -k2,2n)

if [ $failures -gt 0 ]; then
  echo "$failures include(s) cross the layers; the allowed edges are in scripts/check-layers.sh" >&2
  exit 1
fi
echo "layers: every include is allowed"
