# Builds the native (Linux) and Windows (mingw-w64) configurations with CMake,
# and runs every test of both.  BUILD names the output folder.
BUILD ?= build
JOBS ?= $(shell nproc)
CONFIGURE = cmake -G Ninja -S . -DCMAKE_BUILD_TYPE=Release

.PHONY: all native windows sanitize tsan test deps fuzz demo screenshots bench

all: native windows

deps:
	@scripts/install-deps

native: deps
	$(CONFIGURE) -B $(BUILD)/native >/dev/null
	cmake --build $(BUILD)/native -j $(JOBS)

windows: deps
	$(CONFIGURE) -B $(BUILD)/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
	cmake --build $(BUILD)/windows -j $(JOBS)

# The native engine and its tests under AddressSanitizer and UBSan.
sanitize: deps
	$(CONFIGURE) -B $(BUILD)/sanitize -DCMAKE_BUILD_TYPE=Debug -DSFX_SANITIZE=ON >/dev/null
	cmake --build $(BUILD)/sanitize -j $(JOBS)

# The extraction pipeline's tests, and the Zip reader's runs with threads,
# under ThreadSanitizer.
tsan: deps
	$(CONFIGURE) -B $(BUILD)/tsan -DSFX_THREAD_SANITIZE=ON >/dev/null
	cmake --build $(BUILD)/tsan -j $(JOBS) --target pipeline_tests zip_tests front_end_tests

test: all sanitize tsan
	@scripts/run-tests $(BUILD)

# A sample tree zipped, made into a self-extractor with mksfx, run under
# Wine with -q in a fresh folder, and its output compared with the source.
demo: all
	@python3 front_end/demo/demo.py $(BUILD)

# The four dialogs and a failure message box, under Xvfb, as docs/*.png.
screenshots: windows
	@python3 front_end/demo/screenshots.py $(BUILD) docs

# Speed: every benchmark program (in process: our decoders and CRC-32
# against libdeflate and zlib on the same data), then the whole programs
# against unzip, bsdtar and 7-Zip, and under Wine against a program that
# only writes the files (benchmarks/whole_program/compare.py).
BENCH_RUNS ?= 5
bench: deps
	@scripts/install-deps --bench
	@$(MAKE) --no-print-directory all
	@for program in $(BUILD)/native/bin/*_benchmark; do $$program --benchmark_min_time=0.3; done
	@python3 benchmarks/whole_program/compare.py $(BUILD) --runs $(BENCH_RUNS)

# libFuzzer runs (clang, with AddressSanitizer and UBSan) over the whole
# extraction (to files, and to an in-memory file system with the decoders
# working ahead) and over each decompressor, FUZZ_SECONDS each; the archive
# fuzzers start from the shared corpus.  Findings land in $(BUILD)/fuzz/findings.
FUZZ_SECONDS ?= 60
CORPUS ?= ../shared/corpus
fuzz: deps
	@scripts/install-deps --fuzz
	CXX=clang++-14 $(CONFIGURE) -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSFX_FUZZ=ON -DSFX_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target archive_fuzzer archive_memory_fuzzer decompressor_fuzzer
	mkdir -p $(BUILD)/fuzz/findings $(BUILD)/fuzz/archives $(BUILD)/fuzz/streams
	cd $(BUILD)/fuzz/findings && ../bin/archive_fuzzer -max_total_time=$(FUZZ_SECONDS) \
	  -max_len=65536 -timeout=10 ../archives $(abspath $(CORPUS))
	cd $(BUILD)/fuzz/findings && ../bin/archive_memory_fuzzer -max_total_time=$(FUZZ_SECONDS) \
	  -max_len=65536 -timeout=10 ../archives $(abspath $(CORPUS))
	cd $(BUILD)/fuzz/findings && ../bin/decompressor_fuzzer -max_total_time=$(FUZZ_SECONDS) \
	  -timeout=10 ../streams
