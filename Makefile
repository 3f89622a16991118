# The two commands of the README: `make run` builds and starts the application,
# `make test` builds everything and runs every test. Both install what they need.
# The optional third, `make broker`, runs a sample broker to point the application at.

BUILD_DIR ?= build
KAFKA_VERSIONS ?= 3.9.1 4.4.0
FUZZ_SECONDS ?= 60

.PHONY: all deps ui build run test bench broker package fuzz clean

all: build

deps:
	scripts/install-deps.sh
	scripts/build-librdkafka.sh

ui: deps
	cd ui && { [ -d node_modules ] && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; }

build: deps ui
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR)

run: build
	scripts/run.sh $(BUILD_DIR)

test:
	KAFKA_VERSIONS="$(KAFKA_VERSIONS)" BUILD_DIR="$(BUILD_DIR)" scripts/test.sh

bench: build
	scripts/bench.sh $(BUILD_DIR)

# The optional third command: a sample broker on 127.0.0.1:9092 until Ctrl+C.
broker:
	scripts/install-deps.sh
	scripts/sample-broker.sh

# The Debian package of the release build, in build/package/.
package: deps ui
	scripts/package.sh $(BUILD_DIR)/release

# Runs each libFuzzer target of tests/fuzz for FUZZ_SECONDS.
fuzz: deps
	FUZZ_SECONDS="$(FUZZ_SECONDS)" scripts/fuzz.sh timed

clean:
	rm -rf $(BUILD_DIR)
