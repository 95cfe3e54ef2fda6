# Thin wrapper over the CMake presets: nothing is built outside CMake.
.PHONY: deps build test play asan-build asan-test bench clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

test: build
	bash scripts/run-tests.sh default

play: build
	cd build/game && ./dorvane --track rabbithill

asan-build: deps
	cmake --preset asan
	cmake --build --preset asan

asan-test: asan-build
	bash scripts/run-tests.sh asan

bench: build
	for b in build/bench/bench_*; do "$$b"; done

clean:
	rm -rf build build-asan
