# Entry points: make test, make bench, make run.
BUILD_DIR   ?= build
BENCH_DIR   ?= build-bench
SANITIZE    ?= 0
JOBS        ?= $(shell nproc)

CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(SANITIZE),1)
CMAKE_FLAGS += -DQUORVEL_SANITIZE=ON
endif

.PHONY: test bench run deps configure build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target run-benchmarks

run:
	@echo "make run arrives with the launcher window; until then use make test." >&2
	@exit 2
