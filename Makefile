# Builds the native (Linux) and Windows (mingw-w64) configurations with CMake,
# and runs every test of both.  BUILD names the output folder.
BUILD ?= build
JOBS ?= $(shell nproc)
CONFIGURE = cmake -G Ninja -S . -DCMAKE_BUILD_TYPE=Release

.PHONY: all native windows sanitize test deps demo screenshots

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

test: all sanitize
	@scripts/run-tests $(BUILD)

# A sample tree zipped, made into a self-extractor with mksfx, run under
# Wine with -q in a fresh folder, and its output compared with the source.
demo: all
	@python3 front_end/demo/demo.py $(BUILD)

# The four dialogs and a failure message box, under Xvfb, as docs/*.png.
screenshots: windows
	@python3 front_end/demo/screenshots.py $(BUILD) docs
