# Thin wrapper around CMake: `make` builds, `make run` starts the program,
# `make test` builds and runs every test.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CMAKE_FLAGS ?=

.PHONY: all run test bench install clean screenshots

all: $(BUILD)/.configured
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/.configured:
	cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS)
	touch $@

run: all
	./$(BUILD)/vrxapp

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: all
	@if [ -x $(BUILD)/bench/run_benchmarks ]; then ./$(BUILD)/bench/run_benchmarks; \
	 else echo "no benchmarks built"; fi

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
