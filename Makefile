# Thin wrapper around CMake for people at the keyboard: `make` builds, `make run`
# starts the program, `make test` builds and runs every test, `make package` builds
# a Debian package, `make screenshots` redraws the README's pictures of the screens,
# `make windows` cross-builds for Windows, `make windows-test` runs that under wine and
# `make windows-zip` packs vrxapp.exe for a Windows user.
# A distribution's build should drive CMake itself (debhelper: dh $@ --buildsystem=cmake).
BUILD   ?= build
PACKAGE_BUILD ?= build-package
WINDOWS_BUILD ?= build-windows
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CMAKE_FLAGS ?=

# A tool that is missing is named with the Debian package that brings it.
need = @command -v $(1) >/dev/null 2>&1 || { echo "vrxapp: $(1) is missing; on Debian: sudo apt-get install $(2)" >&2; exit 1; }

.PHONY: all run test bench install package clean screenshots windows windows-test windows-zip

all: $(BUILD)/.configured
	cmake --build $(BUILD) -j $(JOBS)

# $(BUILD) is first made without the tests, so that `make` and `make run` need only
# what the program needs. `make test` and `make bench` switch theirs on in the same
# directory, `make test` with warnings as errors, as developers and CI build; what
# was switched on stays on.
$(BUILD)/.configured:
	$(call need,cmake,cmake)
	cmake -S . -B $(BUILD) $(GENERATOR) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	touch $@

$(BUILD)/.configured-tests: $(BUILD)/.configured
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON -DVRXAPP_WERROR=ON $(CMAKE_FLAGS)
	touch $@

$(BUILD)/.configured-bench: $(BUILD)/.configured
	cmake -S . -B $(BUILD) -DVRXAPP_BENCH=ON $(CMAKE_FLAGS)
	touch $@

# Only the program: a new user need not wait for the tests to compile.
run: $(BUILD)/.configured
	cmake --build $(BUILD) --target vrxapp -j $(JOBS)
	./$(BUILD)/vrxapp

test: $(BUILD)/.configured-tests
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: $(BUILD)/.configured-bench
	cmake --build $(BUILD) --target run_benchmarks -j $(JOBS)
	./$(BUILD)/bench/run_benchmarks

install: all
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A build of its own, without the tests, with Debian's hardening flags; the
# package lands in $(PACKAGE_BUILD)/.
package:
	$(call need,cmake,cmake)
	$(call need,dpkg-shlibdeps,dpkg-dev)
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(PACKAGE_BUILD) $(GENERATOR) -DBUILD_TESTING=OFF \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) --target package -j $(JOBS)
	@ls $(PACKAGE_BUILD)/*.deb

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

# The Windows build, with mingw-w64, in a directory of its own: vrxapp.exe (the console
# window, and the door on a board's socket) and the tests of every floor. Its tests run
# under wine, in a wine prefix made in $(WINDOWS_BUILD)/ at the first run.
$(WINDOWS_BUILD)/.configured:
	$(call need,cmake,cmake)
	$(call need,x86_64-w64-mingw32-g++,g++-mingw-w64-x86-64)
	cmake -S . -B $(WINDOWS_BUILD) $(GENERATOR) --toolchain cmake/mingw-w64-x86_64.cmake \
	  -DBUILD_TESTING=ON -DVRXAPP_WERROR=ON $(CMAKE_FLAGS)
	touch $@

windows: $(WINDOWS_BUILD)/.configured
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# A build configured before wine was installed is configured again, to find it. Then
# the Linux build's tests of vrxapp.exe under wine: in a console in tmux, and as the
# door of the Windows build's test_board.exe, reached by telnet through luit.
windows-test: windows
	$(call need,wine,wine wine64)
	@[ -x $(WINDOWS_BUILD)/run-wine ] || cmake -S . -B $(WINDOWS_BUILD)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) $(BUILD)/.configured-tests
	cmake --build $(BUILD) --target e2e_tests -j $(JOBS)
	VRXAPP_WINDOWS_E2E=1 VRXAPP_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) \
	  ./$(BUILD)/tests/e2e_tests --gtest_filter='WindowsConsoleTest.*:*/RealClientTest.*/WindowsBoardUnderWine'

# The release a Windows user downloads, which every Windows build packs (see
# cmake/windows_zip.cmake): $(WINDOWS_BUILD)/vrxapp-VERSION-windows.zip with vrxapp.exe
# (stripped), README.txt (written for Windows), LICENSE.txt and CHANGELOG.txt.
windows-zip: $(WINDOWS_BUILD)/.configured
	cmake --build $(WINDOWS_BUILD) --target windows_zip -j $(JOBS)
	@ls -l $(WINDOWS_BUILD)/vrxapp-*-windows.zip

clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD)
