# The two commands of the README: `make demo` and `make test`.
.PHONY: all deps build build-asan demo test test-default test-asan bench clean install package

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

bench: build
	./bench/run-all.sh build/default/bin

# make install [PREFIX=/usr/local] [DESTDIR=staging folder]
PREFIX = /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install build/default --prefix "$(PREFIX)"

# The Debian package, build/default/q57suite_VERSION_ARCH.deb.
package: build
	cd build/default && cpack

clean:
	rm -rf build demo-out
