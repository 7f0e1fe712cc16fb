# The two commands of the README: `make demo` and `make test`.
.PHONY: all deps deps-demo deps-windows build build-asan windows demo test test-default test-asan windows-test vm-test vm-bench fuzz bench clean \
  install package

all: build

# The presets leave the number of jobs to the command line: one per
# processor of this machine.
JOBS ?= $(shell nproc)
# Most tests spend their time waiting on a line paced at its baud rate, a
# simulator or a terminal, not on the processor: they run four to a
# processor, never fewer than 8 at once nor more than 32.
TEST_JOBS ?= $(shell n=$$(( $$(nproc) * 4 )); [ $$n -lt 8 ] && n=8; [ $$n -gt 32 ] && n=32; echo $$n)

# The Debian packages the build, the tests and the demo need.
deps:
	./scripts/install-deps.sh

# Those of the demo alone: the programs' build and what draws its pictures.
deps-demo:
	./scripts/install-deps.sh demo

# The optimised build (GCC) is made with Debian's packaging flags
# (hardening, format strings checked), so that the build the tests run is
# the one a packager makes; the sanitizer build is clang's.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
build: deps
	cmake --preset default \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build --preset default -j $(JOBS)

# --fresh: a build tree that an older preset configured with another
# compiler would otherwise lose the preset's settings in the switch.
build-asan: deps
	cmake --preset asan --fresh
	cmake --build --preset asan -j $(JOBS)

# The Windows programs, cross-compiled: build/windows/bin/*.exe.
deps-windows:
	./scripts/install-deps.sh windows

windows: deps-windows
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# The whole suite against the simulated instrument, into a fresh folder:
# the seven programs alone are built, in a tree of their own without tests.
demo: deps-demo
	cmake --preset demo
	cmake --build --preset demo -j $(JOBS)
	./scripts/demo.sh build/demo/bin demo-out

# Every test: the optimised build, then the sanitizer build. The tests of
# the optimised build make the Debian package and unpack it.
test: test-default test-asan

test-default: build
	ctest --preset default -j $(TEST_JOBS)

test-asan: build-asan
	ctest --preset asan -j $(TEST_JOBS)

# Each fuzz target for FUZZ_SECONDS, in a clang build of its own.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	./tests/fuzz/run_targets.sh build/fuzz $(FUZZ_SECONDS)

# The Windows build's tests under Wine. Those of the serial link and the
# console run from a program of this host in the optimised build, beside the
# simulator.
# Wine itself now and then fails to start a program under load (the program
# never runs, nothing is printed): a test that fails is run once more, and
# fails the run only when it fails again.
windows-test: windows build
	cmake --build --preset default --target wine_e2e_test -j $(JOBS)
	ctest --preset windows -j $(TEST_JOBS)

# The transfers and the plotter under the kernel's own drivers (8250,
# ftdi_sio, cdc-acm, usbserial's generic driver, lp, usblp): Debian's kernel
# in QEMU, fetched into build/vm, never installed here.
vm-test: build
	./tests/vm/run.sh build/default/bin

bench: build
	./bench/run-all.sh build/default/bin

# The transfers' ratios under those drivers, in the same virtual machine.
vm-bench: build
	./bench/transfer.sh --vm build/default/bin

# make install [PREFIX=/usr/local] [DESTDIR=staging folder]
PREFIX = /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install build/default --prefix "$(PREFIX)"

# The Debian packages, build/default/q57suite_VERSION_ARCH.deb and the
# Python module's, python3-q57_VERSION_ARCH.deb.
package: build
	cd build/default && cpack

clean:
	rm -rf build demo-out
