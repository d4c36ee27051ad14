#!/usr/bin/env bash
# The library as a user gets it. The build is installed into a staging
# folder (DESTDIR, prefix /usr/local); the README's C++ example is built
# against it with pkg-config and with find_package (shared and static) and
# each build prints what the README shows; `import chifit` with the staged
# site-packages on PYTHONPATH finds the staged module, and the README's
# Python example prints what the README shows.
#
# Usage: staged-install.sh SOURCE_DIR BUILD_DIR PYTHON WITH_PYTHON(TRUE|FALSE)
# A sanitized build gives CHIFIT_EXAMPLE_CXXFLAGS (the examples are built
# with the same sanitizers) and CHIFIT_PYTHON_PRELOAD (their runtime, for
# the interpreter).
set -euo pipefail
src=$1 build=$2 python=$3 with_python=$4
work=$(mktemp -d /tmp/chifit-staged-XXXXXX)
trap 'if [ "$status" = 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi' EXIT
status=1
fail() { echo "FAIL: $*" >&2; exit 1; }

stage=$work/stage
prefix=$stage/usr/local
CHIFIT_STAGED_TEST=1 DESTDIR=$stage cmake --install "$build" --prefix /usr/local >"$work/install.log" ||
  { cat "$work/install.log"; fail "the install"; }
libdir=$(cd "$prefix" && ls -d lib*/pkgconfig | head -1); libdir=${libdir%/pkgconfig}
for f in include/chifit/chifit.h include/chifit/version.h "$libdir/libchifit.a" "$libdir/pkgconfig/chifit.pc" \
         "$libdir/cmake/chifit/chifitConfig.cmake"; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# The soname carries the major version; the library exports namespace chifit only.
soname=$(readelf -d "$prefix/$libdir/libchifit.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
major=$(sed -n 's/#define CHIFIT_VERSION_MAJOR //p' "$prefix/include/chifit/version.h")
[ "$soname" = "libchifit.so.$major" ] || fail "soname '$soname', not libchifit.so.$major"
[ -L "$prefix/$libdir/libchifit.so" ] && [ -f "$prefix/$libdir/$soname" ] || fail "no $soname beside libchifit.so"
foreign=$(nm -D --defined-only "$prefix/$libdir/libchifit.so" | c++filt | awk '$2 != "A"' | grep -v ' chifit::' || true)
[ -z "$foreign" ] || fail "exported beside namespace chifit: $foreign"
# So does the static library: its other symbols are local (a sanitized
# build keeps the sanitizers' records of its globals).
foreign=$(nm -C --defined-only -g "$prefix/$libdir/libchifit.a" | awk 'NF >= 3' | cut -d' ' -f2- |
  grep -v '^. chifit::' | grep -Ev '^. _*(asan|odr_asan|sancov|ubsan)' || true)
[ -z "$foreign" ] || fail "libchifit.a shows beside namespace chifit: $foreign"
nm -C --defined-only -g "$prefix/$libdir/libchifit.a" | grep -q ' T chifit::Fit(' || fail "libchifit.a has no chifit::Fit"

# A README block: the fenced block after the marker line "<!-- library-KIND: LANG -->".
block() {
  awk -v marker="<!-- library-$1: $2 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$src/README.md"
}
block example cpp >"$work/example.cpp"
block output cpp >"$work/expected-cpp.txt"
[ -s "$work/example.cpp" ] && [ -s "$work/expected-cpp.txt" ] || fail "no C++ example and output in the README"

export LD_LIBRARY_PATH=$prefix/$libdir
check_output() {  # NAME PROGRAM EXPECTED
  "$2" >"$work/$1.out" 2>&1 || { cat "$work/$1.out"; fail "$1 did not run"; }
  diff -u "$3" "$work/$1.out" || fail "$1 does not print what the README shows"
}

# pkg-config.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion chifit)" = "$(sed -n 's/#define CHIFIT_VERSION_STRING "\(.*\)"/\1/p' "$prefix/include/chifit/version.h")" ] ||
  fail "pkg-config's version"
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror ${CHIFIT_EXAMPLE_CXXFLAGS:-} "$work/example.cpp" $(pkg-config --cflags --libs chifit) -o "$work/example-pc"
readelf -d "$work/example-pc" | grep -q "NEEDED.*\[$soname\]" || fail "the pkg-config build does not use $soname"
check_output example-pc "$work/example-pc" "$work/expected-cpp.txt"

# find_package, the shared and the static library.
mkdir -p "$work/cmake-project"
cp "$work/example.cpp" "$work/cmake-project/example.cpp"
cat >"$work/cmake-project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(example CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(chifit 1 REQUIRED)
add_executable(example example.cpp)
target_link_libraries(example PRIVATE chifit::chifit)
add_executable(example-static example.cpp)
target_link_libraries(example-static PRIVATE chifit::chifit_static)
CMAKE
cmake -S "$work/cmake-project" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="${CHIFIT_EXAMPLE_CXXFLAGS:-}" -DCMAKE_EXE_LINKER_FLAGS="${CHIFIT_EXAMPLE_CXXFLAGS:-}" >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; fail "find_package(chifit)"; }
cmake --build "$work/cmake-build" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "the CMake build"; }
check_output example-cmake "$work/cmake-build/example" "$work/expected-cpp.txt"
if readelf -d "$work/cmake-build/example-static" | grep -q "NEEDED.*libchifit"; then fail "the static build needs libchifit.so"; fi
check_output example-static "$work/cmake-build/example-static" "$work/expected-cpp.txt"

if [ "$with_python" = TRUE ] || [ "$with_python" = ON ]; then
  site=$(cd "$prefix" && ls -d lib/python3*/dist-packages | head -1)
  [ -n "$site" ] || fail "no site-packages in the staged install"
  export PYTHONPATH=$prefix/$site PYTHONDONTWRITEBYTECODE=1
  if [ -n "${CHIFIT_PYTHON_PRELOAD:-}" ]; then
    export LD_PRELOAD=$CHIFIT_PYTHON_PRELOAD ASAN_OPTIONS=detect_leaks=0
  fi
  found=$(cd "$work" && "$python" -c "import chifit; print(chifit.__file__)")
  [ "$found" = "$prefix/$site/chifit/__init__.py" ] || fail "import chifit found '$found'"
  block example python >"$work/example.py"
  block output python >"$work/expected-python.txt"
  [ -s "$work/example.py" ] && [ -s "$work/expected-python.txt" ] || fail "no Python example and output in the README"
  (cd "$work" && "$python" example.py) >"$work/example-python.out" 2>&1 || { cat "$work/example-python.out"; fail "the Python example"; }
  diff -u "$work/expected-python.txt" "$work/example-python.out" || fail "the Python example does not print what the README shows"
fi
status=0
echo "staged install: the C++ example (pkg-config, find_package shared and static) and the Python module work"
