# The two commands a user needs: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Where `make install` puts chifit; DESTDIR=DIR stages the install below DIR.
PREFIX ?= /usr/local

.PHONY: all deps configure program build build-asan run test test-release test-asan bench install uninstall deb clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release

# The program alone, without the tests and benchmarks.
program: configure
	cmake --build build -j $(JOBS) --target chifit

build: configure
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHIFIT_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)

# Starts chifit in examples/, so the data file chooser lists the examples.
run: program
	cd examples && ../build/chifit

test-release: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every test twice: as released, and under the sanitizers.
test: test-release test-asan

bench: build
	@for b in build/bench_*; do echo "== $$b"; $$b; done

install: program
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# Removes what the last `make install` put in place (build/installed-files.txt).
uninstall:
	cmake --build build --target uninstall

# build/chifit_VERSION_ARCH.deb
deb: program
	cd build && cpack -G DEB

clean:
	rm -rf build build-asan
