#!/usr/bin/env bash
# Runs every fuzz target of a built fuzz preset for a while each:
#   scripts/run-fuzz.sh <build dir> <seconds per target> [target stem ...]
# Each target keeps its corpus in <build dir>/fuzz/corpus/<stem> between runs and starts
# from seeds copied out of tests/fixtures (so the fixtures are not kept twice in git).
# Findings land in <build dir>/fuzz/findings/<stem>-*; the exit status is non-zero when
# any target found something. FUZZ_JOBS targets run side by side (default 2).
set -euo pipefail

build=$(cd "${1:?build dir}" && pwd)
seconds=${2:?seconds per target}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$root/tests/fixtures
bin=$build/fuzz
jobs=${FUZZ_JOBS:-2}

# Seeds of each target, as globs under tests/fixtures.
declare -A seeds=(
  [bmp]='bmp_* *.dib' [ico]='ico_* cur_*' [tga]='tga_*' [pcx]='pcx_*' [wbmp]='wbmp_*'
  [pnm]='pbm_* pgm_* ppm_*' [ras]='ras_*' [pgx]='pgx_*' [metafile]='wmf_* emf_*'
  [png]='png_*' [gif]='gif_*' [jpeg]='jpeg_*' [tiff]='tif_*' [jpeg2000]='j2k_* jp2_*'
  [webp]='webp_*' [heif_jxl]='heif_* avif_* jxl_*' [svg]='svg_*'
  [scene]='scenefile/*' [template]='template/* scenefile/*' [frm]='frame/*.frm' [frame]='frame/*.xml'
  [ini]='ini/*' [hive]='hive/*' [slidelist]='slidelist/*' [numbers]='numbers/*'
)

if [ $# -eq 0 ]; then
  set -- $(printf '%s\n' "${!seeds[@]}" | sort)
fi

mkdir -p "$build/fuzz/findings" "$build/fuzz/logs"
for stem in "$@"; do
  [ -n "${seeds[$stem]+x}" ] || { echo "unknown fuzz target: $stem" >&2; exit 2; }
  [ -x "$bin/fuzz_$stem" ] || { echo "not built: $bin/fuzz_$stem" >&2; exit 2; }
  rm -rf "$build/fuzz/seeds/$stem"
  mkdir -p "$build/fuzz/seeds/$stem" "$build/fuzz/corpus/$stem"
  (cd "$fixtures" && for f in ${seeds[$stem]}; do
     [ -f "$f" ] && cp "$f" "$build/fuzz/seeds/$stem/$(echo "$f" | tr / _)"
   done) || true
done

# One target: the production pixel limit stands in the code; a file that costs more
# than 2 GiB or 10 s is a finding like a crash.
run_one() {
  local stem=$1
  local log=$build/fuzz/logs/$stem.log
  local dict=()
  case $stem in scene|template|frm|frame) dict=(-dict="$root/fuzz/xml.dict") ;; esac
  if "$bin/fuzz_$stem" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "${dict[@]}" \
       -artifact_prefix="$build/fuzz/findings/$stem-" "$build/fuzz/corpus/$stem" "$build/fuzz/seeds/$stem" \
       >"$log" 2>&1; then
    echo "fuzz_$stem: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$') runs," \
         "$(grep -Eo 'cov: [0-9]+' "$log" | tail -1)"
  else
    echo "fuzz_$stem: FOUND SOMETHING (see $log and $build/fuzz/findings/$stem-*)"
    return 1
  fi
}
# The tests' suppressions: leaks inside system libraries only, each named there.
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export -f run_one
export build bin seconds root
printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
