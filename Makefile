# Two entry points: `make demo` and `make test`. Both install what is missing,
# configure and build; a second run reuses the build and ccache.

BUILD_DIR  ?= build
JOBS       ?= 2
CMAKE_ARGS ?= -G Ninja -DCMAKE_BUILD_TYPE=Release

# Tests that also run under ThreadSanitizer (the concurrency-heavy ones) and AddressSanitizer
# (those, plus the update replies and the replayed fuzz inputs).
TSAN_TESTS ?= test_processor
ASAN_TESTS ?= test_processor test_presets test_editor test_cli test_update test_fuzz
# Seconds each libFuzzer target runs in `make test` (four targets).
FUZZ_SECONDS ?= 60

# What the demo and an install need: the plug-in in both formats and the command-line tool.
DEMO_TARGETS ?= TarnwellProbe_VST3 TarnwellProbe_LV2 tarnwell-probe

.PHONY: all deps test-deps configure build build-demo demo install test test-release test-sanitizers test-tsan test-asan test-fuzz bench clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

build-demo: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(DEMO_TARGETS)

install: build-demo
	@bash tools/install.sh $(BUILD_DIR)

demo: install
	@bash tools/demo.sh $(BUILD_DIR)

test: test-release test-sanitizers test-fuzz

test-deps:
	@bash tools/install-deps.sh --test

# One X server for the whole run. -noreset: Xvfb otherwise resets whenever its last client
# leaves, and a suite connecting at that moment loses its connection (and dies of SIGPIPE).
test-release: test-deps build
	@cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j $(JOBS)

test-sanitizers: test-tsan test-asan

test-tsan: deps
	@bash tools/run-sanitizer-tests.sh thread build-tsan $(JOBS) $(TSAN_TESTS)

# The address build is made with clang and also holds the fuzz targets.
test-asan: deps
	@bash tools/install-deps.sh --fuzz
	@bash tools/run-sanitizer-tests.sh address build-asan $(JOBS) $(ASAN_TESTS)

test-fuzz:
	@bash tools/install-deps.sh --fuzz
	@bash tools/run-fuzzers.sh build-asan $(JOBS) $(FUZZ_SECONDS)

# Every benchmark runs; the target fails when any of them does (a crash at exit included).
bench: build
	@failed=""; \
	for b in $(BUILD_DIR)/bench_*; do \
		echo "== $$b"; \
		$$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || failed="$$failed $$(basename $$b)"; \
	done; \
	if [ -n "$$failed" ]; then echo "bench: failed:$$failed"; exit 1; fi

clean:
	@rm -rf $(BUILD_DIR) build-tsan build-asan build-fuzz
