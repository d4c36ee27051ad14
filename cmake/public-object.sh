#!/bin/sh
# The static library's one object: every object of the library linked
# into one relocatable object (its section groups resolved there, so that
# no symbol made local can be dropped with a group of another object),
# whose symbols are all made local but those of the public interface,
# namespace chifit, as the shared library exports it, and the sanitizers'
# bookkeeping in a sanitized build (one record of its globals a program).
#
# Usage: public-object.sh LD NM OBJCOPY OUTPUT OBJECT...
set -eu
ld=$1 nm=$2 objcopy=$3 out=$4
shift 4
"$ld" -r --force-group-allocation -o "$out.whole" "$@"
# The defined global symbols, mangled and demangled, in the table's order.
"$nm" -p --defined-only -g "$out.whole" | cut -d' ' -f3- >"$out.names"
"$nm" -p -C --defined-only -g "$out.whole" | cut -d' ' -f3- >"$out.demangled"
paste "$out.names" "$out.demangled" |
  awk -F'\t' '$2 ~ /^chifit::/ || $1 ~ /^_*(asan|odr_asan|sancov|ubsan)/ { print $1 }' >"$out.keep"
"$objcopy" --keep-global-symbols="$out.keep" "$out.whole" "$out"
rm -f "$out.whole" "$out.names" "$out.demangled" "$out.keep"
