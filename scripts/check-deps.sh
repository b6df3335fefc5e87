#!/usr/bin/env bash
# Checks that every Debian package whose files the build used is installed by
# scripts/install-deps.sh, named in its list or a hard dependency (Depends, Pre-Depends) of
# one, so that a machine with extra packages cannot hide a missing install step. The files
# are what CMake read while configuring (package configurations, find modules), the
# libraries on the link lines, the headers the compiler read and the tools the build ran.
# Run after a build (scripts/test.sh does). Non-zero, naming the packages, on a miss.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}
root_real=$(readlink -f "$root")
build_real=$(readlink -f "$build")

[[ -f "$build/build.ninja" ]] || { echo "check-deps: no build in $build" >&2; exit 1; }
mapfile -t listed < <("$root/scripts/install-deps.sh" --list)

used_files() {
  # What CMake read: the implicit inputs of the step that regenerates build.ninja.
  sed -e ':a' -e '/\$$/{N;s/\$\n//;ba' -e '}' "$build/build.ninja" |
    grep '^build build.ninja: RERUN_CMAKE' | tr ' ' '\n'
  # Libraries named by path on the link lines.
  grep -oE '/[^ "$]+\.(so|a)(\.[0-9.]+)?\b' "$build/build.ninja" || true
  # Headers the compiler read.
  ninja -C "$build" -t deps 2>/dev/null | sed -n 's/^ \{4\}//p'
  # Tools and libraries CMake found by path.
  sed -nE 's/^(CMAKE_(C|CXX)_COMPILER|CMAKE_MAKE_PROGRAM|CMAKE_AR|CMAKE_RANLIB|CMAKE_LINKER|CCACHE_PROGRAM|pkgcfg_lib_[^:]*):FILEPATH=//p' \
    "$build/CMakeCache.txt"
}

# Existing files outside the source and build trees, each also by its real name (an
# alternative such as /usr/bin/c++ belongs to no package; the file it names does).
outside() { grep -v -e "^$root_real/" -e "^$build_real/" -e "^$root/" -e "^$build/" || true; }
mapfile -t named < <(used_files | grep '^/' | sort -u | outside)
mapfile -t files < <(
  {
    printf '%s\n' "${named[@]}"
    printf '%s\0' "${named[@]}" | xargs -0 -r readlink -e 2>/dev/null || true
  } | sort -u | outside | while IFS= read -r f; do [[ -f "$f" ]] && echo "$f"; done
)

# Package of each file (dpkg knows a merged-/usr file by the path its package gave).
declare -A owner=()
while IFS= read -r line; do
  [[ "$line" == diversion* ]] && continue
  pkgs=${line%%: /*}
  path=/${line#*: /}
  owner[$path]=$pkgs
done < <(printf '%s\n' "${files[@]}" | xargs -r dpkg-query -S 2>/dev/null || true)

orphans=()
declare -A example=()
for f in "${files[@]}"; do
  pkgs=${owner[$f]:-}
  # An unowned link (an alternative such as /usr/bin/c++) is checked by its real name.
  [[ -z "$pkgs" && -L "$f" ]] && continue
  if [[ -z "$pkgs" ]]; then
    alt=""
    case "$f" in
      /usr/lib/*) alt=${f#/usr} ;; /usr/bin/*) alt=${f#/usr} ;; /usr/sbin/*) alt=${f#/usr} ;;
      /lib/* | /bin/* | /sbin/*) alt=/usr$f ;;
    esac
    [[ -n "$alt" ]] && pkgs=$( (dpkg-query -S "$alt" 2>/dev/null || true) | sed -n "s/: \/.*//p" | head -1)
  fi
  if [[ -z "$pkgs" ]]; then
    case "$f" in /usr/* | /opt/* | /lib/* | /bin/*) orphans+=("$f") ;; esac
    continue
  fi
  for p in ${pkgs//,/ }; do
    p=${p%%:*}
    [[ -z "${example[$p]:-}" ]] && example[$p]=$f
  done
done

# The hard-dependency closure of the list over the installed packages.
closure=$(
  dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
    awk -F'\t' -v roots="${listed[*]}" '
      function bare(s) { gsub(/\([^)]*\)/, "", s); gsub(/:[a-z0-9]+/, "", s); gsub(/[ \t]/, "", s); return s }
      $1 ~ /^ii/ {
        installed[$2] = 1; deps[$2] = $4
        n = split($3, pv, ",")
        for (i = 1; i <= n; i++) { v = bare(pv[i]); if (v != "") providers[v] = providers[v] " " $2 }
      }
      END {
        n = split(roots, queue, " ")
        for (i = 1; i <= n; i++) inq[queue[i]] = 1
        for (head = 1; head <= n; head++) {
          p = queue[head]
          if (!(p in installed)) continue
          g = split(deps[p], groups, ",")
          for (j = 1; j <= g; j++) {
            a = split(groups[j], alts, "|")
            # The first alternative present on this machine satisfies the group.
            for (k = 1; k <= a; k++) {
              d = bare(alts[k]); if (d == "") continue
              got = ""
              if (d in installed) got = d
              else if (d in providers) got = providers[d]
              if (got == "") continue
              m = split(got, names, " ")
              for (q = 1; q <= m; q++)
                if (!(names[q] in inq)) { inq[names[q]] = 1; queue[++n] = names[q] }
              break
            }
          }
        }
        for (p in inq) if (p in installed) print p
      }'
)
declare -A covered=()
for p in $closure; do covered[$p]=1; done

status=0
for p in "${listed[@]}"; do
  if [[ -z "${covered[$p]:-}" ]]; then
    echo "check-deps: $p (listed in scripts/install-deps.sh) is not installed" >&2
    status=1
  fi
done
for p in $(printf '%s\n' "${!example[@]}" | sort); do
  if [[ -z "${covered[$p]:-}" ]]; then
    echo "check-deps: the build used ${example[$p]} of package $p, which scripts/install-deps.sh" \
      "does not install (neither listed nor a hard dependency of a listed package): add $p to its list" >&2
    status=1
  fi
done
for f in "${orphans[@]}"; do
  echo "check-deps: the build used $f, which belongs to no Debian package" >&2
  status=1
done
if [[ $status -eq 0 ]]; then
  echo "check-deps: the build used files of ${#example[@]} packages, all installed by scripts/install-deps.sh"
fi
exit $status
