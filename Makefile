# Velmora: the two everyday commands are `make run` and `make test`.
BUILD     ?= build
JOBS      ?= $(shell nproc)
CMAKEFLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test bench fuzz sanitize character clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKEFLAGS)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# Starts the program from the build folder, next to the bundled character.
run: build
	./$(BUILD)/velmora

# Builds and runs every test; CTest prints the summary.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash scripts/run-benchmarks.sh build-bench

# Coverage-guided fuzzing with libFuzzer (clang); FUZZ_SECONDS per target.
fuzz: deps
	bash scripts/fuzz.sh

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

# Draws the bundled character again and writes it into resources/characters/.
character: build
	./$(BUILD)/make-owl resources/characters && ./$(BUILD)/make-owl --pictures resources/pictures

clean:
	rm -rf $(BUILD) build-bench build-asan build-fuzz
