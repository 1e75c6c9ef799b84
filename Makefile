# Thin wrapper around CMake: `make` builds, `make run` starts the program,
# `make test` builds and runs every test, `make screenshots` redraws the README's
# pictures of the screens.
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

# Only the program: a new user need not wait for the tests to compile.
run: $(BUILD)/.configured
	cmake --build $(BUILD) --target vrxapp -j $(JOBS)
	./$(BUILD)/vrxapp

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: all
	@if [ -x $(BUILD)/bench/run_benchmarks ]; then ./$(BUILD)/bench/run_benchmarks; \
	 else echo "no benchmarks built"; fi

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# Pictures of the golden screens for the README: docs/screens/NAME.svg for every
# tests/golden/NAME.txt; a picture whose golden screen is gone is removed.
screenshots: $(BUILD)/.configured
	cmake --build $(BUILD) --target screen_to_svg
	mkdir -p docs/screens
	@for golden in tests/golden/*.txt; do \
	  [ -e "$$golden" ] || continue; \
	  picture=docs/screens/$$(basename "$$golden" .txt).svg; \
	  echo "$$golden -> $$picture"; \
	  ./$(BUILD)/screen_to_svg "$$golden" "$$picture" || exit 1; \
	done
	@for picture in docs/screens/*.svg; do \
	  [ -e "$$picture" ] || continue; \
	  [ -e tests/golden/$$(basename "$$picture" .svg).txt ] || { echo "removing $$picture"; rm -f "$$picture"; }; \
	done

clean:
	rm -rf $(BUILD)
