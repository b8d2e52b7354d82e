# The README's commands. Every target installs what is missing first.
SHELL := /bin/bash
JOBS ?= 2

.PHONY: all deps build test windows windows-test tsan soak run bench fuzz fuzz-long package clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

test: deps
	@cmake --preset ci >/dev/null
	@cmake --build --preset ci -j $(JOBS)
	@ctest --test-dir build/ci --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory windows-test

# The engine's Windows layer cross-built with mingw-w64, its tests under Wine in a
# private prefix (build/windows/wine).
windows: deps windows-test

windows-test:
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)
	@ctest --preset windows -j $(JOBS)

# The lazy photo loader's tests under ThreadSanitizer (only the engine's test binary is
# built; kept out of `test` to hold its time on a 2-core machine).
tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

# The slideshow soak at full length: 10,000 ticks over a flaky desktop and over the
# X11 route on a private Xvfb, in the ci build (`test` runs the same with a few hundred).
SOAK_TICKS ?= 10000

soak: deps
	@cmake --preset ci >/dev/null
	@cmake --build --preset ci -j $(JOBS) --target kestrune_tests
	@WENDLOW_SOAK_TICKS=$(SOAK_TICKS) QT_QPA_PLATFORM=offscreen build/ci/tests/kestrune_tests --gtest_filter='SlideShowSoak.*'

run: build
	@bash scripts/run.sh build/dev

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@bash bench/run.sh build/release

# The fuzz targets (clang + libFuzzer), each run briefly (fuzz) or for ten minutes
# (fuzz-long), JOBS side by side; not part of `test`. See scripts/run-fuzz.sh.
FUZZ_SECONDS ?= 20

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_JOBS=$(JOBS) bash scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

fuzz-long: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_JOBS=$(JOBS) bash scripts/run-fuzz.sh build/fuzz 600

# A Debian package of the release build (build/release/wendlow_<version>_<arch>.deb);
# packaging/check-package.sh installs, runs and removes it as a user would.
package: deps
	@bash scripts/install-package-deps.sh
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@cd build/release && cpack -G DEB

clean:
	@rm -rf build
