# Entry points: make run, make test, make bench. Each installs the packages it needs first.
BUILD_DIR   ?= build
BENCH_DIR   ?= build-bench
SANITIZE    ?= 0
JOBS        ?= $(shell nproc)

# `make run` and `make test` share the build folder; every option is given each time, so the folder builds what was
# asked for last (the tests and their support only for `make test`).
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_SANITIZE=$(if $(filter 1,$(SANITIZE)),ON,OFF)

.PHONY: run test bench

test:
	./scripts/install-deps --test
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DQUORVEL_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench:
	./scripts/install-deps --bench
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target run-benchmarks

# The app in development mode on a fresh data folder, shown at once. The hot key is an X11 grab, so the app runs
# on X11 (or XWayland) even under a Wayland session.
RUN_DATA := $(CURDIR)/$(BUILD_DIR)/run-data

run:
	./scripts/install-deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DQUORVEL_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target Quorvel
	@if [ -z "$$DISPLAY" ]; then \
	  echo "make run needs an X11 display (DISPLAY is not set); the app is built in $(BUILD_DIR)/Quorvel.app." >&2; \
	  exit 2; \
	fi
	rm -rf $(RUN_DATA)
	exec env QT_QPA_PLATFORM=xcb $(BUILD_DIR)/Quorvel.app/Contents/MacOS/Quorvel --data-dir $(RUN_DATA) --show-on-start
