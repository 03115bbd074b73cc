# The two commands: `make run` and `make test`. Each installs what is missing,
# configures and builds, then runs; a second call redoes nothing needless.
BUILD := build
CMAKE_STAMP := $(BUILD)/build.ninja

WINDOWS := build-windows

.PHONY: all setup build windows sanitize run test bench clean
all: build

setup:
	@tools/setup

$(CMAKE_STAMP): | setup
	cmake --preset default

build: setup $(CMAKE_STAMP)
	cmake --build --preset default

# tarnwick.exe, cross-compiled with mingw-w64, and the downloads made from it:
# tarnwick-<version>-win64.exe (installer) and .zip; `make test` runs them under Wine.
$(WINDOWS)/build.ninja: | setup
	cmake --preset windows

windows: setup $(WINDOWS)/build.ninja
	cmake --build --preset windows

run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display to open the window on; $(BUILD)/bin/tarnwick-cli prints the report" >&2; \
	  exit 1; fi
	$(BUILD)/bin/tarnwick

# The suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE := build-sanitize
$(SANITIZE)/build.ninja: | setup
	cmake --preset sanitize

sanitize: setup $(SANITIZE)/build.ninja
	cmake --build --preset sanitize

test: build windows sanitize
	ctest --preset default
	ctest --preset sanitize

bench: build windows
	bash bench/run.sh $(BUILD)/bin $(WINDOWS)/bin

clean:
	rm -rf $(BUILD) build-*
