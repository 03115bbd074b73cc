# The two commands: `make run` and `make test`. Each installs what is missing,
# configures and builds, then runs; a second call redoes nothing needless.
BUILD := build
CMAKE_STAMP := $(BUILD)/build.ninja
CMAKE_CACHE := $(BUILD)/CMakeCache.txt

WINDOWS := build-windows

.PHONY: all setup setup-window build windows sanitize run test bench deb piuparts autopkgtest clean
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

# The Debian packages, by dpkg-buildpackage from debian/, in build-deb/: tarnwick,
# tarnwick-mpi, their -dbgsym packages, the source package, .buildinfo and .changes.
# Installs only what building them needs (tools/setup deb).
DEB := build-deb
deb:
	@tools/setup deb
	nice tools/build-deb $(DEB)

# The packages in a minimal Debian 12 root (as root; the first run makes the root with
# debootstrap): piuparts installs, removes and purges them; autopkgtest runs debian/tests.
piuparts autopkgtest: deb
	@tools/setup package
	tools/deb-try $@ $(DEB)

bench: build windows
	bash bench/run.sh $(BUILD)/bin $(WINDOWS)/bin

clean:
	rm -rf $(BUILD) build-*
