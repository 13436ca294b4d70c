# The two commands a newcomer needs: `make run` and `make test`. Both install missing packages first.
JOBS ?= $(shell nproc)
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_DIR ?= $(HOME)/.cache/ccache

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: deps run build install test bench fuzz clean

deps:
	@bash scripts/install-deps

build/build.ninja:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF

build: deps build/build.ninja
	cmake --build build -j $(JOBS)

# Installs the program, its desktop entry, icon and metainfo under PREFIX (staged under DESTDIR).
install: build
	DESTDIR=$(DESTDIR) cmake --install build --prefix $(PREFIX)

run: build
	./build/quorvane

build-test/build.ninja:
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON

test: deps build-test/build.ninja
	cmake --build build-test -j $(JOBS)
	JOBS=$(JOBS) bash scripts/run-tests build-test
	JOBS=$(JOBS) bash scripts/run-fuzzers

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash scripts/run-bench build-bench

clean:
	rm -rf build build-test build-bench build-fuzz
