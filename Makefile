# The two commands a user needs: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Where `make install` puts chifit; DESTDIR=DIR stages the install below DIR.
PREFIX ?= /usr/local

.PHONY: all deps configure program build build-asan build-tsan run test test-release test-asan test-tsan bench fuzz install uninstall deb clean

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

# The ThreadSanitizer build: only the program and the end-to-end tests,
# for the tests of the batch fit's threads.
build-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHIFIT_TSAN=ON \
	  -DCHIFIT_SDL=OFF -DCHIFIT_TERMINAL=OFF -DCHIFIT_BENCHMARKS=OFF
	cmake --build build-tsan -j $(JOBS) --target chifit e2e_tests unit_tests

# Starts chifit in examples/, so the data file chooser lists the examples.
run: program
	cd examples && ../build/chifit

# ctest in the build folder $(1), its output also kept in $(1)/ctest-output.txt
# for the sum that ends `make test`; the status is ctest's.
run_ctest = cd $(1) && { $(2) ctest --output-on-failure -j $(JOBS) $(3); echo $$? > ctest-status; } 2>&1 | tee ctest-output.txt; \
	exit $$(cat ctest-status)

test-release: build
	@$(call run_ctest,build,)

test-asan: build-asan
	@$(call run_ctest,build-asan,ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1)

test-tsan: build-tsan
	@$(call run_ctest,build-tsan,,-L threads)

# Every test twice: as released, and under the sanitizers (and the tests
# of the batch fit's threads under ThreadSanitizer); then one line
# that sums them. A build added to TEST_BUILDS (with its test-NAME rule,
# which runs ctest by run_ctest) is run and summed too.
TEST_BUILDS ?= build:test-release build-asan:test-asan build-tsan:test-tsan
test:
	@status=0; \
	for b in $(TEST_BUILDS); do rm -f "$${b%%:*}/ctest-output.txt"; done; \
	for b in $(TEST_BUILDS); do $(MAKE) --no-print-directory "$${b#*:}" || status=1; done; \
	scripts/sum-tests $(foreach b,$(TEST_BUILDS),$(firstword $(subst :, ,$(b)))) || status=1; \
	exit $$status

bench: build
	@for b in build/bench_*; do echo "== $$b"; $$b; done

# The program, the library (headers, libchifit, chifit.pc, the CMake
# package) and the Python module.
install: configure
	cmake --build build -j $(JOBS) --target installables
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# Removes what the last `make install` put in place (build/installed-files.txt).
uninstall:
	cmake --build build --target uninstall

# build/chifit_VERSION_ARCH.deb
deb: configure
	cmake --build build -j $(JOBS) --target installables
	cd build && cpack -G DEB

# Fuzzes each target in fuzz/ for SECONDS seconds with clang's libFuzzer,
# starting from the committed corpus; new inputs go to build-fuzz/corpus.
SECONDS ?= 60
FUZZ_TARGETS = data_file table_file key_script number_field formula
fuzz:
	@scripts/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHIFIT_FUZZ=ON \
	  -DBUILD_TESTING=OFF -DCHIFIT_TERMINAL=OFF -DCHIFIT_SDL=OFF -DCHIFIT_BENCHMARKS=OFF
	cmake --build build-fuzz -j $(JOBS)
	@for t in $(FUZZ_TARGETS); do \
	  echo "== fuzz_$$t for $(SECONDS) s"; mkdir -p build-fuzz/corpus/$$t; \
	  build-fuzz/fuzz/fuzz_$$t -max_total_time=$(SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/ build-fuzz/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

clean:
	rm -rf build build-asan build-tsan build-fuzz
