# The two commands: `make run` and `make test`. Each installs what is missing,
# configures and builds, then runs; a second call redoes nothing needless.
BUILD := build
CMAKE_STAMP := $(BUILD)/build.ninja
CMAKE_CACHE := $(BUILD)/CMakeCache.txt

WINDOWS := build-windows

.PHONY: all setup setup-window build windows sanitize run test bench deb clean
all: build

# Every package in tools/packages.txt, or only those building and running the window need.
setup:
	@tools/setup all
setup-window:
	@tools/setup window

# build/ is configured once. `make run` configures it without the tests and benchmarks,
# which need packages the window does not; `make build` switches them on when they are off.
WITH_TESTS := BUILD_TESTING TARNWICK_BENCHMARKS
build: setup
	@$(foreach v,$(WITH_TESTS),grep -qsx '$(v):BOOL=ON' $(CMAKE_CACHE) &&) true || \
	  cmake --preset default $(foreach v,$(WITH_TESTS),-D$(v)=ON)
	cmake --build --preset default

# tarnwick.exe, cross-compiled with mingw-w64, and the downloads made from it:
# tarnwick-<version>-win64.exe (installer) and .zip; `make test` runs them under Wine.
$(WINDOWS)/build.ninja: | setup
	cmake --preset windows

windows: setup $(WINDOWS)/build.ninja
	cmake --build --preset windows

# Only the window's packages and its one target: the quickest way to the window.
$(CMAKE_STAMP): | setup-window
	cmake --preset default $(foreach v,$(WITH_TESTS),-D$(v)=OFF)

ifneq ($(DISPLAY)$(WAYLAND_DISPLAY),)
run: setup-window $(CMAKE_STAMP)
	cmake --build --preset default --target tarnwick
	$(BUILD)/bin/tarnwick
else
# No display: the console program the message points to, instead of the window.
run: setup-window $(CMAKE_STAMP)
	cmake --build --preset default --target tarnwick-cli
	@echo "make run: no display to open the window on; $(BUILD)/bin/tarnwick-cli prints the report" >&2; \
	  exit 1
endif

# The suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE := build-sanitize
$(SANITIZE)/build.ninja: | setup
	cmake --preset sanitize

sanitize: setup $(SANITIZE)/build.ninja
	cmake --build --preset sanitize

test: build windows sanitize
	ctest --preset default
	ctest --preset sanitize

# build/tarnwick_<version>_amd64.deb, from the build and the set-up `make test` uses.
deb: build
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)

bench: build windows
	bash bench/run.sh $(BUILD)/bin $(WINDOWS)/bin

clean:
	rm -rf $(BUILD) build-*
