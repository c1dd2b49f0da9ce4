# Velmora: the two everyday commands are `make run` and `make test`.
BUILD     ?= build
JOBS      ?= $(shell nproc)
CMAKEFLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX    ?= /usr/local
# The sanitizer build: its own folder and compiler (clang's sanitizers include LeakSanitizer).
SANITIZE_BUILD ?= build-asan
SANITIZE_CXX   ?= clang++-14
# The folder whose compile_commands.json `make tidy` uses (configured by it when missing).
TIDY_BUILD     ?= build-tidy

# No "Entering directory" line for every folder the build passes through.
MAKEFLAGS += --no-print-directory
# New build folders use Ninja: a build with nothing to do returns at once. A folder configured
# before keeps its generator.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)
# A sanitizer folder configured before with another compiler starts afresh: on a change of
# compiler CMake would drop its cache and with it the options given on the same command line.
sanitize_configure = $(if $(shell grep -sq '^CMAKE_CXX_COMPILER:.*=.*$(SANITIZE_CXX)$$' \
	$(1)/CMakeCache.txt && echo same),,--fresh -G Ninja)

.PHONY: all deps configure program build run test format check-format tidy install package bench \
	fuzz sanitize character clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(call generator,$(BUILD)) $(CMAKEFLAGS)

configure: $(BUILD)/CMakeCache.txt

# The program and the files beside it, nothing else.
program: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target velmora

# Everything: the program, the tool, the tests and the fuzz targets' replays.
build: deps configure
	@cmake --build $(BUILD) -j $(JOBS)

# Starts the program from the build folder, next to the bundled character.
run: program
	./$(BUILD)/velmora

# Builds and runs every test; CTest prints the summary. Then checks the layout of the code.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@bash scripts/check-format.sh

# Lays out every tracked C++ file with clang-format-14 (the check in `make test` wants it so).
format: deps
	@bash scripts/check-format.sh --fix

check-format: deps
	@bash scripts/check-format.sh

# clang-tidy-14 with the checks in .clang-tidy over the program's code; any finding fails.
tidy: deps
	@bash scripts/tidy.sh $(TIDY_BUILD)

# Installs under PREFIX (the tree works from any prefix; DESTDIR stages it elsewhere).
install: program
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of a release build of the program alone, in build-package/, checked by
# lintian: any error or warning fails.
package: deps
	cmake -S . -B build-package $(call generator,build-package) -DCMAKE_BUILD_TYPE=Release \
		-DVELMORA_TESTS=OFF
	@cmake --build build-package -j $(JOBS) --target velmora
	cd build-package && cpack
	lintian --fail-on error,warning build-package/velmora_*.deb

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash scripts/run-benchmarks.sh build-bench

# Coverage-guided fuzzing with libFuzzer (clang); FUZZ_SECONDS per target.
fuzz: deps
	bash scripts/fuzz.sh

# The unit tests built by clang, warnings as errors, under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (the tests' environment turns leak detection on, with
# tools/sanitizers/lsan.supp). The end-to-end runs of the real program (timed against a real
# X server) stay with `make test`: slowed down by the sanitizers they would measure the
# machine's load rather than the program.
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) $(call sanitize_configure,$(SANITIZE_BUILD)) \
		-DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
		-DVELMORA_WERROR=ON
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) \
		-LE 'e2e|install'

# Draws the bundled character again and writes it into resources/characters/, and the pictures
# drawn from it (the program's, into resources/pictures/, and the help page's).
character: build
	./$(BUILD)/make-owl resources/characters && ./$(BUILD)/make-owl --pictures resources/pictures && \
		./$(BUILD)/make-owl --help-picture resources/owl-frame-changed.png

clean:
	rm -rf $(BUILD) build-bench $(SANITIZE_BUILD) $(TIDY_BUILD) build-fuzz build-package
