# `make run` and `make test` work on a fresh Debian 12 machine: both install
# what is missing first (scripts/setup.sh), then build with CMake + Ninja.
ARGS ?=
JOBS ?= $(shell nproc)

.PHONY: all setup build run test test-plain test-sanitize test-thread bench fuzz screenshot install clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

# Only the window and what it links: the tests are built by `make test`.
run: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target glintmend -j $(JOBS)
	@build/default/src/ui/glintmend $(ARGS)

test: test-plain test-sanitize test-thread

test-plain: build
	@ctest --preset default -j $(JOBS)

test-sanitize: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	@ctest --preset sanitize -j $(JOBS)

# The tests that run threads (the parallel batch, the ordered work, the
# window's batch and detection) under ThreadSanitizer: only their two test programs are
# built, and ctest picks the tests by name (the preset's filter).
test-thread: setup
	@cmake --preset thread >/dev/null
	@cmake --build --preset thread -j $(JOBS)
	@ctest --preset thread -j $(JOBS)

bench: setup
	@scripts/setup.sh hyperfine time
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@bench/run.sh

fuzz: setup
	@scripts/setup.sh clang
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

screenshot: build
	@scripts/setup.sh xvfb xauth imagemagick x11-utils xdotool
	@scripts/screenshot.sh

install: build
	@cmake --install build/default $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build
