# Velmora: the two everyday commands are `make run` and `make test`.
BUILD     ?= build
JOBS      ?= $(shell nproc)
CMAKEFLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX    ?= /usr/local

# No "Entering directory" line for every folder the build passes through.
MAKEFLAGS += --no-print-directory
# New build folders use Ninja: a build with nothing to do returns at once. A folder configured
# before keeps its generator.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

.PHONY: all deps configure program build run test install package bench fuzz sanitize character clean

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

# Builds and runs every test; CTest prints the summary.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Installs under PREFIX (the tree works from any prefix; DESTDIR stages it elsewhere).
install: program
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of a release build of the program alone, in build-package/.
package: deps
	cmake -S . -B build-package $(call generator,build-package) -DCMAKE_BUILD_TYPE=Release \
		-DVELMORA_TESTS=OFF
	@cmake --build build-package -j $(JOBS) --target velmora
	cd build-package && cpack

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash scripts/run-benchmarks.sh build-bench

# Coverage-guided fuzzing with libFuzzer (clang); FUZZ_SECONDS per target.
fuzz: deps
	bash scripts/fuzz.sh

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer. The end-to-end runs
# of the real program (timed against a real X server) stay with `make test`: slowed down by
# the sanitizers they would measure the machine's load rather than the program.
sanitize: deps
	cmake -S . -B build-asan $(call generator,build-asan) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -LE 'e2e|install'

# Draws the bundled character again and writes it into resources/characters/.
character: build
	./$(BUILD)/make-owl resources/characters && ./$(BUILD)/make-owl --pictures resources/pictures

clean:
	rm -rf $(BUILD) build-bench build-asan build-fuzz build-package
