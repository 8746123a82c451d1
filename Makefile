# The front door: `make run` and `make test` set up, build and go.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
# What `make run` and `make test` need: the build (with nlohmann's JSON for
# the companion programs), the unit tests, the schema test (Debian's python3
# with jsonschema and yaml), the editors that the Vim syntax of templates is
# checked in, and Neovim, the real editor of the language server's
# end-to-end test.
PACKAGES   := g++ cmake make pkg-config libyaml-dev nlohmann-json3-dev libgtest-dev \
              python3-jsonschema python3-yaml vim neovim
BENCH_PACKAGES := libbenchmark-dev python3
# dpkg-shlibdeps (dpkg-dev), with file, gives the package its Depends.
PACKAGE_TOOLS := dpkg-dev file
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# ON makes every compiler warning an error (CI builds); developers stay lenient.
WERROR     ?= OFF
# What `make check` needs besides the build: the static checkers.
CHECK_PACKAGES := clang-format clang-tidy

.PHONY: all setup build run test test-asan check check-editors bench bench-ls fuzz fuzz-setup package clean

all: build

# Installs whichever build packages are missing; needs no network when none is.
setup:
	@./scripts/install-packages $(PACKAGES)

# Configured each time, so that WERROR reaches an existing build folder too.
build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPSAPGEN_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	rm -rf out && mkdir -p out
	cd out && ../$(BUILD)/src/psapgen -data ../examples/site.yaml -template ../examples/sbc.yaml.tmpl
	@echo
	@echo "Rendered into out/:"
	@cd out && find . -type f | sort
	@echo
	@first=$$(cd out && find . -type f | sort | head -n 1); echo "== out/$${first#./} (first lines) =="; head -n 25 "out/$${first#./}"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPSAPGEN_SANITIZE=ON \
	  -DPSAPGEN_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The static checks: the layering of includes, formatting, clang-tidy.
check:
	@./scripts/install-packages $(PACKAGES) $(CHECK_PACKAGES)
	./scripts/check-layering
	./scripts/check-format
	./scripts/check-tidy
	./scripts/check-debug-build

# The TextMate grammar of templates against its annotated samples, with the
# test runner that tests/editors/textmate/package-lock.json pins (from the npm
# registry; Node.js and npm from Debian where the machine has no npm).
GRAMMAR_TEST := tests/editors/textmate
check-editors:
	@command -v npm >/dev/null 2>&1 || ./scripts/install-packages nodejs npm
	cd $(GRAMMAR_TEST) && npm ci --no-audit --no-fund
	cd $(GRAMMAR_TEST) && npm test

# Micro-benchmarks, then psapgen against interpreted template engines.
bench: setup
	@./scripts/install-packages $(BENCH_PACKAGES)
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPSAPGEN_BUILD_BENCH=ON -DPSAPGEN_BUILD_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	./bench/compare build-bench/src/psapgen
	python3 bench/ls_bench.py build-bench/src/psapgen-ls

# The language server alone, as an editor sees it: diagnostics after a
# change, completion, memory (bench/ls_bench.py).
bench-ls: build
	python3 bench/ls_bench.py $(BUILD)/src/psapgen-ls

# A Debian package of psapgen and psapgen-check, in $(BUILD)/; scripts/check-package checks it.
package: build
	@./scripts/install-packages $(PACKAGE_TOOLS)
	cd $(BUILD) && cpack -G DEB

# Fuzzing with libFuzzer: each target runs FUZZ_SECONDS seconds.
fuzz: setup
	@./scripts/install-packages $(FUZZ_PACKAGES)
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPSAPGEN_FUZZ=ON -DPSAPGEN_BUILD_TESTS=OFF -DPSAPGEN_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target decode_fuzz load_fuzz render_fuzz options_fuzz ls_fuzz
	./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build-bench build-tidy build-debug out
