# The two commands of the README: `make demo` and `make test`.
.PHONY: all deps build build-asan demo test test-default test-asan fuzz bench clean

all: build

# The Debian packages the build, the tests and the demo need.
deps:
	./scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan

# The whole suite against the simulated instrument, into a fresh folder.
demo: build
	./scripts/demo.sh build/default/bin demo-out

# Every test: the optimised build, then the sanitizer build.
test: test-default test-asan

test-default: build
	ctest --preset default

test-asan: build-asan
	ctest --preset asan

# Each fuzz target for FUZZ_SECONDS, in a clang build of its own.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	./tests/fuzz/run_targets.sh build/fuzz $(FUZZ_SECONDS)

bench: build
	./bench/run-all.sh build/default/bin

clean:
	rm -rf build demo-out
