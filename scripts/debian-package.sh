#!/usr/bin/env bash
# Builds kestravo's Debian source and binary packages the way Debian builds them, and tests
# them the way Debian tests them. Each root below is a fresh minimal Debian 12, made by
# mmdebstrap in namespaces of its own and thrown away afterwards: nothing is installed on this
# machine.
#
#   scripts/debian-package.sh [--out DIR] [STEP...]
#
#   build        dpkg-buildpackage -us -uc (source and binaries), as an ordinary user, in a root
#                that holds only build-essential and what debian/control's Build-Depends names,
#                so a dependency the package forgets to declare fails the build
#   lintian      Debian's policy checker on the .changes, source and binaries together
#   autopkgtest  the package's own test (debian/tests), run against the built package
#                installed in a root of its own (autopkgtest's null testbed inside that root)
#   piuparts     installs the package in a root of its own, purges it, and checks that
#                nothing of it is left (as root only: piuparts works in a real chroot)
#   all          every step above, in that order (the default)
#
# The results go to DIR (out/debian by default): the .dsc and the source tarball, the .debs,
# the .buildinfo and .changes, each step's log, and autopkgtest's output folder; the script
# ends by naming them. The Debian packages these roots download are kept in
# out/cache/apt (KESTRAVO_DEBIAN_CACHE sets another folder), so a second run downloads only
# the package lists.
# The hooks below name the root as "$1" in single quotes: mmdebstrap, not this shell, fills it in.
# shellcheck disable=SC2016
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/out/debian"
cache="${KESTRAVO_DEBIAN_CACHE:-$root/out/cache}"
suite=bookworm

usage() {
    echo "usage: $0 [--out DIR] [build|lintian|autopkgtest|piuparts|all]..." >&2
    exit 2
}
steps=()
while [ $# -gt 0 ]; do
    case "$1" in
    --out)
        [ $# -ge 2 ] || usage
        out="$(realpath -m "$2")"
        shift
        ;;
    build | lintian | autopkgtest | piuparts) steps+=("$1") ;;
    all) steps+=(build lintian autopkgtest piuparts) ;;
    *) usage ;;
    esac
    shift
done
[ ${#steps[@]} -gt 0 ] || steps=(build lintian autopkgtest piuparts)

for tool in mmdebstrap dpkg-parsechangelog git lintian piuparts; do
    if ! command -v "$tool" >/dev/null; then
        echo "$0: $tool is missing (scripts/setup.sh test installs it)" >&2
        exit 1
    fi
done

# The Debian mirror that this machine's apt uses (deb822 or one-line sources).
mirror="$(grep -rhE '^[^#]*https?://' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null |
    grep -oE 'https?://[^ ]+/debian/?( |$)' | head -n1 | tr -d ' ' || true)"
mirror="${mirror:-http://deb.debian.org/debian}"

version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
arch="$(dpkg --print-architecture)"
name="kestravo-$version"
changes="$out/kestravo_${version}_${arch}.changes"
marker=.kestravo-debian-package # marks a results folder as this script's to replace
scratch="$(mktemp -d "${TMPDIR:-/tmp}/kestravo-debian.XXXXXX")"
mkdir -p "$cache/apt"

# Makes a root and runs the given hooks in it. The packages it downloads come in from the
# cache and go back to it. The root is thrown away (--format=null).
in_fresh_root() {
    local log="$1" variant="$2"
    shift 2
    if ! mmdebstrap --mode=unshare --variant="$variant" --skip=download/empty \
        --aptopt='APT::Install-Recommends "false"' \
        --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
        --setup-hook="sync-in '$cache/apt' /var/cache/apt/archives" \
        "$@" \
        --customize-hook="sync-out /var/cache/apt/archives '$cache/apt'" \
        --format=null "$suite" /dev/null "$mirror" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "$0: failed; the whole log is $log" >&2
        exit 1
    fi
}

step_build() {
    # The source as a fresh clone would have it: the files git knows of, committed or not,
    # and nothing it ignores (no build folders).
    mkdir -p "$scratch/source/$name"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf - | tar -xf - -C "$scratch/source/$name")
    # The results of an earlier run go; a folder that holds anything else is left alone.
    if [ -n "$(ls -A "$out" 2>/dev/null)" ] && [ ! -e "$out/$marker" ]; then
        echo "$0: $out holds files that are not this script's: give another --out" >&2
        exit 1
    fi
    rm -rf "$out"
    mkdir -p "$out"
    touch "$out/$marker"
    echo "build: $name in a clean $suite root from $mirror"
    # apt reads the Build-Depends from debian/control, as Debian's build daemons do; an
    # ordinary user builds, which Rules-Requires-Root: no promises is enough. The build's
    # own output goes to build.log.
    in_fresh_root "$out/build-root.log" buildd \
        --customize-hook='mkdir "$1"/build' \
        --customize-hook="sync-in '$scratch/source' /build" \
        --customize-hook="chroot \"\$1\" apt-get build-dep --yes /build/$name" \
        --customize-hook='chroot "$1" useradd --create-home builder' \
        --customize-hook='chroot "$1" chown -R builder: /build' \
        --customize-hook="chroot \"\$1\" runuser -u builder -- sh -c \
            'cd /build/$name && dpkg-buildpackage -us -uc' >'$out/build.log' 2>&1 ||
            { tail -n 40 '$out/build.log'; exit 1; }" \
        --customize-hook="chroot \"\$1\" sh -c 'rm -rf /build/$name && chown -R 0:0 /build'" \
        --customize-hook="sync-out /build '$out'"
}

need_changes() {
    if [ ! -f "$changes" ]; then
        echo "$0: $changes is missing: run the build step first" >&2
        exit 1
    fi
}

step_lintian() {
    need_changes
    echo "lintian: $changes"
    # Errors and warnings fail; docs/packaging.md explains any tag that stays. The lesser
    # notes (informational and pedantic) are shown too, for the record.
    lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 \
        "$changes" >"$out/lintian.log" 2>&1 ||
        { cat "$out/lintian.log"; return 1; }
    grep -v '^running with root privileges' "$out/lintian.log" || echo "lintian: nothing to report"
}

step_autopkgtest() {
    need_changes
    echo "autopkgtest: debian/tests in a clean $suite root"
    rm -rf "$out/autopkgtest"
    # Inside the throwaway root autopkgtest may install what it likes: its null testbed is
    # that root. Its status is kept in a file, so that its output comes out either way.
    in_fresh_root "$out/autopkgtest.log" apt --include=autopkgtest \
        --customize-hook='mkdir "$1"/results' \
        --customize-hook="sync-in '$out' /results" \
        --customize-hook="chroot \"\$1\" sh -c 'autopkgtest --output-dir /results/autopkgtest \
            /results/$(basename "$changes") -- null; echo \$? >/results/autopkgtest/status'" \
        --customize-hook="sync-out /results/autopkgtest '$out/autopkgtest'"
    cat "$out/autopkgtest/summary"
    # 0: every test passed; anything else (2: some skipped, 4: one failed, 8: none ran) fails.
    [ "$(cat "$out/autopkgtest/status")" = 0 ]
}

step_piuparts() {
    need_changes
    if [ "$(id -u)" -ne 0 ]; then
        echo "piuparts: needs root, skipped"
        skipped=1
        return 0
    fi
    # piuparts starts from a tarball of a minimal root, made once and kept in the cache.
    local base="$cache/$suite-minbase.tar.gz"
    if [ ! -f "$base" ]; then
        echo "piuparts: making its base root $base"
        mmdebstrap --mode=unshare --variant=minbase --skip=download/empty \
            --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
            --setup-hook="sync-in '$cache/apt' /var/cache/apt/archives" \
            "$suite" "$base.part.tar.gz" "$mirror" >"$out/piuparts-base.log" 2>&1 ||
            { tail -n 40 "$out/piuparts-base.log" >&2; return 1; }
        mv "$base.part.tar.gz" "$base"
    fi
    echo "piuparts: install, purge and leftovers in a clean $suite root"
    rm -f "$out/piuparts.log"
    # The package is new, so there is no earlier version in the archive to upgrade from.
    piuparts --basetgz="$base" --distribution="$suite" --mirror="$mirror main" \
        --no-upgrade-test --log-file="$out/piuparts.log" "$out"/kestravo_*.deb >/dev/null 2>&1 ||
        { grep -E 'ERROR|FAIL' "$out/piuparts.log" >&2; return 1; }
    grep -E 'INFO: PASS' "$out/piuparts.log"
}

# Each step stops the script at its first failure; whatever was made so far is named on the way
# out. A step that cannot run here is skipped, and the script then ends with status 77.
skipped=0
start=$(date +%s)
trap 'echo "The results are in $out ($(($(date +%s) - start)) s in all):"; ls -l "$out"; rm -rf "$scratch"' EXIT
for step in "${steps[@]}"; do
    step_start=$(date +%s)
    "step_$step"
    echo "$step: done in $(($(date +%s) - step_start)) s"
done
[ "$skipped" -eq 0 ] || exit 77
