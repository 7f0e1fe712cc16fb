# The two commands of the README: `make demo` and `make test`.
.PHONY: all deps deps-windows build build-asan windows demo test test-default test-asan windows-test bench clean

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

# The Windows programs, cross-compiled: build/windows/bin/*.exe.
deps-windows:
	./scripts/install-deps.sh windows

windows: deps-windows
	cmake --preset windows
	cmake --build --preset windows

# The whole suite against the simulated instrument, into a fresh folder.
demo: build
	./scripts/demo.sh build/default/bin demo-out

# Every test: the optimised build, then the sanitizer build.
test: test-default test-asan

test-default: build
	ctest --preset default

test-asan: build-asan
	ctest --preset asan

# The Windows build's tests under Wine. Those of the serial link and the
# console run from a program of this host in the optimised build, beside the
# simulator.
windows-test: windows build
	cmake --build --preset default --target wine_e2e_test
	ctest --preset windows

bench: build
	./bench/run-all.sh build/default/bin

clean:
	rm -rf build demo-out
