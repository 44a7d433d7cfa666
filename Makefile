# Entry points: make test, make bench, make run.
BUILD_DIR   ?= build
BENCH_DIR   ?= build-bench
SANITIZE    ?= 0
JOBS        ?= $(shell nproc)

CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(SANITIZE),1)
CMAKE_FLAGS += -DQUORVEL_SANITIZE=ON
endif

.PHONY: test bench run deps test-deps configure build

deps:
	./scripts/install-deps

test-deps:
	./scripts/install-deps --test

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: test-deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target run-benchmarks

# The app in development mode on a fresh data folder, shown at once. The hot key is an X11 grab, so the app runs
# on X11 (or XWayland) even under a Wayland session.
RUN_DATA := $(CURDIR)/$(BUILD_DIR)/run-data

run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target Quorvel
	@if [ -z "$$DISPLAY" ]; then \
	  echo "make run needs an X11 display (DISPLAY is not set); the app is built in $(BUILD_DIR)/Quorvel.app." >&2; \
	  exit 2; \
	fi
	rm -rf $(RUN_DATA)
	exec env QT_QPA_PLATFORM=xcb $(BUILD_DIR)/Quorvel.app/Contents/MacOS/Quorvel --data-dir $(RUN_DATA) --show-on-start
