# Thin wrapper over the CMake presets: nothing is built outside CMake.
# The game alone needs no test library: "play" builds it without the tests
# and benchmarks; every other target builds them and installs what they need.
.PHONY: deps test-deps build test play install asan-build asan-test bench format-check clean

# Where "make install" puts the game: PREFIX/bin, PREFIX/share/dorvane and the
# desktop's menu entry and icon under PREFIX/share. DESTDIR stages a package.
PREFIX ?= /usr/local

deps:
	bash scripts/install-deps.sh

test-deps:
	bash scripts/install-deps.sh --tests

build: test-deps
	cmake --preset default -DDV_TESTS=ON
	cmake --build --preset default

test: build
	bash scripts/run-tests.sh default

play: deps
	cmake --preset default -DDV_TESTS=OFF
	cmake --build --preset default
	cd build/game && ./dorvane --track rabbithill

install: deps
	cmake --preset default -DDV_TESTS=OFF
	cmake --build --preset default
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

asan-build: test-deps
	cmake --preset asan -DDV_TESTS=ON
	cmake --build --preset asan

asan-test: asan-build
	bash scripts/run-tests.sh asan

# Every benchmark runs; the first that fails fails the target.
bench: build
	set -e; for b in build/bench/bench_*; do "$$b"; done

format-check: test-deps
	bash scripts/check-format.sh

clean:
	rm -rf build build-asan
