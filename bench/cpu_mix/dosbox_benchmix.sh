#!/bin/sh
# BENCHMIX.COM under DOSBox's dynamic recompiler, headless, for comparing with
# cpu_mix_bench in the same run: the wall time of RUNS runs of the program minus that of
# a DOSBox that starts and exits at once, as million instructions per second.
#   bench/cpu_mix/dosbox_benchmix.sh build/release/bench/cpu_mix/BENCHMIX.COM [RUNS] [CYCLES]
# CYCLES is DOSBox's cycles setting ("fixed 1000000" unless given, or "max").
set -eu
program=${1:?path to BENCHMIX.COM}
runs=${2:-8}
cycles=${3:-fixed 1000000}
instructions=109150000  # what cpu_mix_bench reports per run of the program
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/BENCHMIX.COM"
cat > "$work/dosbox.conf" <<CONF
[cpu]
core=dynamic
cycles=$cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
CONF
# A batch file started from the autoexec lines does not return to them: each ends with EXIT.
printf 'EXIT\r\n' > "$work/EMPTY.BAT"
: > "$work/RUN.BAT"
i=0
while [ "$i" -lt "$runs" ]; do printf 'BENCHMIX\r\n' >> "$work/RUN.BAT"; i=$((i + 1)); done
printf 'EXIT\r\n' >> "$work/RUN.BAT"
seconds() {
  start=$(date +%s.%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 dosbox -conf "$work/dosbox.conf" \
    -c "mount c $work" -c "c:" -c "$1" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
empty=$(seconds EMPTY)
full=$(seconds RUN)
echo "$runs $empty $full $instructions" |
  awk '{ t = $3 - $2; printf "dosbox dynamic: %d runs in %.3f s (start-up %.3f s): %.1f MIPS\n", $1, t, $2, $1 * $4 / t / 1e6 }'
