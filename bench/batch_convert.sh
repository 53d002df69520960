#!/usr/bin/env bash
# Batch conversion throughput: tavctl convert against the tools people would
# otherwise use, on the same files, with the same settings and parallelism,
# in one run. Not a test; prints a table.
#
#   bash bench/batch_convert.sh BUILD_DIR [CORPUS_DIR] [PARALLELISM]
#
# Needs the packages webp, imagemagick, libvips-tools, hyperfine and jq (install
# them by hand for the benchmark; the project does not depend on them). The
# corpus comes from bench/assemble-corpus.sh.
#
# Tasks: WebP quality 0.8 at most 1600 wide, metadata stripped; JPEG quality
# 0.85 at full size; PNG at most 1280 wide. Peers: `vipsthumbnail` per file,
# `cwebp -q 80 -resize` (WebP only), ImageMagick `convert` per file, each
# through `xargs -P`; ours once with --concurrency at the same value and once
# at its default. Figures: files/s, megapixels/s (source pixels), largest
# process's peak RSS, output bytes, mean PSNR of the outputs against the
# source resized to the output's size (bench_image_quality), and the ratios of
# each row to "model -P" (x-time: its seconds over the model's, above 1: the
# model is faster, and the inverse of the files/s and MP/s ratios; x-rss,
# x-bytes and x-PSNR likewise; "exact" PSNR: no pixel differs, no ratio).
# A row whose command failed on some file says so with its exit status.
#
# The model rows run bench_converter_model: the converter window's model with
# its settings record set from the same options, at the peers' parallelism
# ("model -P") and at the product's own ("model default"). After the three
# tasks the model's main-thread responsiveness on 10,000 small files is
# printed, converting for real and with an engine that answers at once.
set -euo pipefail
# libvips complains on stderr about odd EXIF fields in a few wallpapers.
export VIPS_WARNING=0
build=$(realpath "$1")
corpus=$(realpath "${2:-bench-corpus}")
P=${3:-$(nproc)}
tavctl=$build/tools/tavctl
model=$build/bench/bench_converter_model
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=/usr/bin/convert
for tool in vips vipsthumbnail cwebp hyperfine jq "$magick"; do command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ls "$corpus"/* >"$work/files"
files=$(wc -l <"$work/files")
mp=$(while read -r f; do vipsheader -f width "$f"; vipsheader -f height "$f"; done <"$work/files" 2>/dev/null |
  paste - - | awk '{ s += $1 * $2 } END { printf "%.1f", s / 1e6 }')
echo "corpus: $files files, $mp megapixels; parallelism $P; $(nproc) cores"

# task name, ours' options, vips output suffix and size, cwebp (or -), magick options, output extension
run_task() {
  local task=$1 ours=$2 vipsout=$3 vipssize=$4 cwebpopts=$5 magickopts=$6 ext=$7
  local -a names=() cmds=()
  names+=("model -P$P"); cmds+=("$model $ours --concurrency $P --out $work/out/model-P $corpus >/dev/null")
  names+=("model default"); cmds+=("$model $ours --out $work/out/model-default $corpus >/dev/null")
  names+=("ours -P$P"); cmds+=("$tavctl convert $ours --concurrency $P --out $work/out/ours-P $corpus >/dev/null")
  names+=("ours default"); cmds+=("$tavctl convert $ours --out $work/out/ours-default $corpus >/dev/null")
  names+=("vips"); cmds+=("xargs -P $P -I{} vipsthumbnail {} --size '$vipssize>' -o '$work/out/vips/%s.$vipsout' <$work/files")
  if [ "$cwebpopts" != - ]; then
    names+=("cwebp")
    cmds+=("xargs -P $P -I{} sh -c 'f=\$(basename \"\${1%.*}\"); cwebp -quiet $cwebpopts \"\$1\" -o $work/out/cwebp/\$f.$ext' _ {} <$work/files")
  fi
  names+=("imagemagick")
  cmds+=("xargs -P $P -I{} sh -c 'f=\$(basename \"\${1%.*}\"); $magick \"\$1\" $magickopts $work/out/imagemagick/\$f.$ext' _ {} <$work/files")

  local -a hf=()
  for i in "${!names[@]}"; do
    local dir=$work/out/$(echo "${names[$i]}" | sed 's/ours -P.*/ours-P/; s/ours default/ours-default/; s/model -P.*/model-P/; s/model default/model-default/')
    hf+=(--command-name "${names[$i]}" --prepare "rm -rf $dir && mkdir -p $dir" "${cmds[$i]}")
  done
  # A command that fails on a file still gets its row, marked with its exit
  # status, and the other tasks still run.
  hyperfine --style none --ignore-failure --warmup 0 --runs ${RUNS:-2} --export-json "$work/$task.json" "${hf[@]}" >/dev/null

  printf '\n%s\n%-14s %8s %8s %9s %8s %12s %8s %7s %7s %8s %7s\n' "$task" tool seconds files/s MP/s rss-MB out-bytes \
    PSNR-dB x-time x-rss x-bytes x-PSNR
  local oursTime oursRss= oursBytes= oursPsnr=
  oursTime=$(jq '.results[0].mean' "$work/$task.json")
  for i in "${!names[@]}"; do
    local name=${names[$i]} dir
    dir=$work/out/$(echo "$name" | sed 's/ours -P.*/ours-P/; s/ours default/ours-default/; s/model -P.*/model-P/; s/model default/model-default/')
    rm -rf "$dir" && mkdir -p "$dir"
    local rss status
    /usr/bin/time -o "$work/time" -f '%M %x' sh -c "${cmds[$i]}" >/dev/null 2>&1 || true
    read -r rss status <"$work/time"
    [ "$status" = 0 ] || name="$name (exit $status)"
    local mean bytes psnr
    mean=$(jq ".results[$i].mean" "$work/$task.json")
    bytes=$(find "$dir" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    psnr=$(quality "$dir" || echo -)
    [ -n "$oursRss" ] || { oursRss=$rss; oursBytes=$bytes; oursPsnr=$psnr; }
    awk -v n="$name" -v t="$mean" -v f="$files" -v m="$mp" -v r="$rss" -v b="$bytes" -v q="$psnr" -v o="$oursTime" \
      -v orss="$oursRss" -v ob="$oursBytes" -v oq="$oursPsnr" \
      'BEGIN { xq = (q + 0 > 0 && oq + 0 > 0) ? sprintf("%.3f", q / oq) : "-"
               printf "%-14s %8.2f %8.2f %9.1f %8.0f %12d %8s %7.2f %7.2f %8.2f %7s\n", n, t, f / t, m / t, r / 1024, b, q, t / o, r / orss, b / ob, xq }'
  done
}

# Mean PSNR of the folder's images against their sources resized to their size.
quality() { "$build/bench/bench_image_quality" "$corpus" "$1"; }

run_task "WebP q0.8, max width 1600, strip" "--format webp --quality 0.8 --max-width 1600 --metadata strip" \
  "webp[Q=80,strip]" "1600x100000" "-q 80 -resize 1600 0 -metadata none" \
  "-auto-orient -resize 1600\\> -quality 80 -strip" webp
run_task "JPEG q0.85, full size" "--format jpeg --quality 0.85" "jpg[Q=85,strip]" "100000x100000" - \
  "-auto-orient -quality 85 -strip" jpg
run_task "PNG, max width 1280" "--format png --max-width 1280" "png[strip]" "1280x100000" - \
  "-auto-orient -resize 1280\\> -strip" png

echo
echo "model responsiveness (main-thread steps; goal: every step under 16 ms, RSS at the end within 20 MB of after 1000)"
"$model" --responsiveness 10000
"$model" --responsiveness 10000 --flood
