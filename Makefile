# Velmora: the two everyday commands are `make run` and `make test`. Every build variant is a
# preset in CMakePresets.json (`cmake --list-presets=all`); the targets here install what the
# variant needs, then configure, build and test through its preset.
JOBS      ?= $(shell nproc)
# Options for the everyday build's first configure, e.g. CMAKEFLAGS=-DVELMORA_WERROR=ON.
CMAKEFLAGS ?=
PREFIX    ?= /usr/local

# No "Entering directory" line for every folder the build passes through.
MAKEFLAGS += --no-print-directory
# A sanitizer folder configured before with another compiler starts afresh: on a change of
# compiler CMake would drop its cache and with it the options the preset gives.
sanitize_fresh = $(if $(shell grep -sq '^CMAKE_CXX_COMPILER:.*=.*clang++-14$$' \
	build-asan/CMakeCache.txt && echo same),,--fresh)

.PHONY: all deps deps-run deps-test deps-dev configure program build run test format \
	check-format tidy install package bench fuzz sanitize character clean

all: build

# The packages by tier (scripts/install-deps.sh): building and running, then the tests, then
# the developer tools. `make deps` installs them all.
deps:
	@bash scripts/install-deps.sh run test dev
deps-run:
	@bash scripts/install-deps.sh run
deps-test:
	@bash scripts/install-deps.sh run test
deps-dev:
	@bash scripts/install-deps.sh run test dev

# The everyday build folder, configured once (and again when the presets change); later
# changes to the CMakeLists.txt files are picked up by the build itself.
build/CMakeCache.txt: CMakePresets.json | deps-run
	cmake --preset default $(CMAKEFLAGS)

configure: build/CMakeCache.txt

# The program and the files beside it, nothing else.
program: deps-run configure
	@cmake --build --preset program -j $(JOBS)

# Everything: the program, the tool, the tests and the fuzz targets' replays.
build: deps-run configure
	@cmake --build --preset default -j $(JOBS)

# Starts the program from the build folder, next to the bundled character.
run: program
	./build/velmora

# Builds and runs every test; CTest prints the summary. Then checks the layout of the code.
test: deps-test build
	ctest --preset default -j $(JOBS)
	@bash scripts/check-format.sh

# Lays out every tracked C++ file with clang-format-14 (the check in `make test` wants it so).
format: deps-test
	@bash scripts/check-format.sh --fix

check-format: deps-test
	@bash scripts/check-format.sh

# clang-tidy-14 with the checks in .clang-tidy over the program's code; any finding fails.
tidy: deps-dev
	@bash scripts/tidy.sh

# Installs the program and velmora-acs under PREFIX (the tree works from any prefix; DESTDIR
# stages it elsewhere).
install: deps-run configure
	@cmake --build --preset install -j $(JOBS)
	cmake --install build --prefix $(PREFIX)

# A Debian package of a release build of the program and the tool, in build-package/, checked
# by lintian: any error or warning fails.
package: deps-test
	rm -f build-package/velmora_*.deb # packages of earlier revisions
	cmake --workflow --preset package
	lintian --fail-on error,warning build-package/velmora_*.deb

bench: deps-dev
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	bash scripts/run-benchmarks.sh build-bench

# Coverage-guided fuzzing with libFuzzer (clang); FUZZ_SECONDS per target.
fuzz: deps-dev
	bash scripts/fuzz.sh

# The unit tests built by clang, warnings as errors, under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (the tests' environment turns leak detection on, with
# tools/sanitizers/lsan.supp). The end-to-end runs of the real program (timed against a real
# X server) stay with `make test`: slowed down by the sanitizers they would measure the
# machine's load rather than the program.
sanitize: deps-test
	cmake --preset sanitize $(sanitize_fresh)
	@cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Draws the bundled character again and writes it into resources/characters/, and the pictures
# drawn from it (the program's, into resources/pictures/, and the help page's).
character: build
	./build/make-owl resources/characters && ./build/make-owl --pictures resources/pictures && \
		./build/make-owl --help-picture resources/owl-frame-changed.png

clean:
	rm -rf build build-debug build-release build-bench build-asan build-tidy build-fuzz \
		build-package
