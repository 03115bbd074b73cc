# The two commands: `make run` and `make test`. Each installs what is missing,
# configures and builds, then runs; a second call redoes nothing needless.
BUILD := build
CMAKE_STAMP := $(BUILD)/build.ninja

.PHONY: all setup build run test bench clean
all: build

setup:
	@tools/setup

$(CMAKE_STAMP): | setup
	cmake --preset default

build: setup $(CMAKE_STAMP)
	cmake --build --preset default

run: build
	$(BUILD)/bin/tarnwick

test: build
	ctest --preset default

bench: build
	$(BUILD)/bin/engine_bench

clean:
	rm -rf $(BUILD) build-*
