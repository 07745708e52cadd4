# One word for each everyday job. Every target installs what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
PUZZLE     ?= Data/Starter.qxv

.PHONY: all deps configure build test test-asan unit run bench bench-build bench-startup fuzz clean install fuzz-replay format format-check

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@echo "Configuring $(BUILD)/"
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test, then the unit and widget tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: format-check build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory fuzz-replay

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLENWICK_SANITIZE=ON \
	    -DPLENWICK_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/failure/lsan.supp ctest --output-on-failure -j $(JOBS) -L 'unit|widget'

# Only the program itself, so that a first run does not wait for every test to build.
run: configure
	@echo "Building the program in $(BUILD)/ (the tests are built by make test)..."
	@cmake --build $(BUILD) -j $(JOBS) --target plenwick
	@echo "Starting $(BUILD)/plenwick $(PUZZLE)"
	@$(BUILD)/plenwick $(PUZZLE)

bench-build: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENWICK_BUILD_BENCH=ON \
	    -DPLENWICK_BUILD_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)

bench: bench-build
	@$(BENCH_BUILD)/bench/plenwick_bench

# Launch-to-window time beside a minimal Qt program, and resident memory, in a private X server.
bench-startup: bench-build
	@bench/startup/startup.sh $(BENCH_BUILD)

# Every C++ source follows .clang-format; `make test` checks it, `make format` fixes it.
CLANG_FORMAT ?= clang-format-14
format: deps
	@git ls-files '*.cpp' '*.h' | xargs $(CLANG_FORMAT) -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs $(CLANG_FORMAT) --dry-run -Werror && echo "formatting: every source follows .clang-format"

install: build
	@cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)

# Fuzzing with libFuzzer in a clang build of its own, with AddressSanitizer and
# UndefinedBehaviorSanitizer. `make fuzz FUZZER=fuzz_progress SECONDS=600` runs one harness;
# FUZZ_ARGS passes more libFuzzer flags (e.g. FUZZ_ARGS=-runs=100000000). New inputs go to
# fuzz/out/corpus/<harness>, crashes to fuzz/out/crashes/<harness>. `make fuzz-replay` runs every
# seed and every saved crash once through every harness and fails on any fault.
FUZZ_BUILD ?= build-fuzz
FUZZER     ?= fuzz_reader
SECONDS    ?= 60
FUZZ_ARGS  ?=
FUZZ_HARNESSES := fuzz_reader fuzz_progress fuzz_acrosslite fuzz_ipuz fuzz_jpz
# The shared corpora sit beside the checkout; without them the other seeds still run.
FUZZ_SHARED := $(wildcard ../shared/corpora)
FUZZ_SEEDS_fuzz_reader   := fuzz/corpus/fuzz_reader Data $(FUZZ_SHARED)
FUZZ_SEEDS_fuzz_progress := fuzz/corpus/fuzz_progress
FUZZ_SEEDS_fuzz_acrosslite := fuzz/corpus/fuzz_acrosslite Data
FUZZ_SEEDS_fuzz_ipuz     := fuzz/corpus/fuzz_ipuz Data
FUZZ_SEEDS_fuzz_jpz      := fuzz/corpus/fuzz_jpz Data
FUZZ_DICT_fuzz_reader    := -dict=fuzz/dict/puzzle.dict
FUZZ_DICT_fuzz_acrosslite := -dict=fuzz/dict/acrosslite.dict
FUZZ_DICT_fuzz_ipuz      := -dict=fuzz/dict/ipuz.dict
FUZZ_DICT_fuzz_jpz       := -dict=fuzz/dict/jpz.dict
# A smaller quarantine keeps memory and page faults down; freed blocks still stay poisoned far
# longer than one input lives. A 255-by-255 grid's cells (127 KiB) fit the allocator's largest
# size class only with a redzone below its default of 2 KiB; with the default, every such grid is
# mapped and unmapped on its own, which made the progress harness a third slower.
FUZZ_ENV := ASAN_OPTIONS=quarantine_size_mb=16:max_redzone=256:$(ASAN_OPTIONS) UBSAN_OPTIONS=print_stacktrace=1

.PHONY: fuzz-build
fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DPLENWICK_BUILD_FUZZ=ON -DPLENWICK_BUILD_APP=OFF -DPLENWICK_BUILD_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_harnesses

fuzz: fuzz-build
	@mkdir -p fuzz/out/corpus/$(FUZZER) fuzz/out/crashes/$(FUZZER)
	$(FUZZ_ENV) nice -n 10 $(FUZZ_BUILD)/fuzz/$(FUZZER) -max_total_time=$(SECONDS) -max_len=8192 \
	    -timeout=10 -print_final_stats=1 $(FUZZ_DICT_$(FUZZER)) \
	    -artifact_prefix=fuzz/out/crashes/$(FUZZER)/ $(FUZZ_ARGS) \
	    fuzz/out/corpus/$(FUZZER) $(FUZZ_SEEDS_$(FUZZER))

# The first folder takes whatever libFuzzer writes, so the seeds are never touched.
fuzz-replay: fuzz-build
	@set -e; for h in $(FUZZ_HARNESSES); do \
	    scratch=$(FUZZ_BUILD)/replay/$$h; rm -rf $$scratch; mkdir -p $$scratch fuzz/crashes/$$h; \
	    case $$h in fuzz_reader) seeds="$(FUZZ_SEEDS_fuzz_reader)";; \
	                fuzz_acrosslite) seeds="$(FUZZ_SEEDS_fuzz_acrosslite)";; \
	                fuzz_ipuz) seeds="$(FUZZ_SEEDS_fuzz_ipuz)";; \
	                fuzz_jpz) seeds="$(FUZZ_SEEDS_fuzz_jpz)";; \
	                *) seeds="$(FUZZ_SEEDS_fuzz_progress)";; esac; \
	    if $(FUZZ_ENV) $(FUZZ_BUILD)/fuzz/$$h -runs=0 -timeout=10 $$scratch $$seeds fuzz/crashes/$$h \
	        >$(FUZZ_BUILD)/replay/$$h.log 2>&1; then \
	        echo "$$h: $$(grep -m1 -o 'seed corpus: files: [0-9]*' $(FUZZ_BUILD)/replay/$$h.log | \
	            sed 's/seed corpus: files: //') inputs replayed, no fault"; \
	    else \
	        cat $(FUZZ_BUILD)/replay/$$h.log; echo "$$h: replay failed"; exit 1; \
	    fi; \
	done
