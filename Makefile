# Quillborn: make run (set up, build, open the editor on the demo ROM) and make test (set up, build, run every test).

BUILD ?= build
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_TARGETS ?= model datafile namelist patch import journal
FUZZ_SECONDS ?= 600

.PHONY: all deps configure build run test bench fuzz fuzz-build fuzz-smoke package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/bin/quillborn ]; then \
	  $(BUILD)/bin/quillborn $(BUILD)/bin/demo.nes; \
	else \
	  $(BUILD)/bin/quillborn-cli info $(BUILD)/bin/demo.nes; \
	fi

# The fuzzing run comes first so that the test summary closes the output.
test: build
	@$(MAKE) --no-print-directory fuzz-smoke
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/bin/quillborn-bench

# The fuzz targets are built apart with clang, AddressSanitizer and UBSan: the model (quillborn-fuzz),
# the data-file and name-list readers (quillborn-fuzz-datafile, quillborn-fuzz-namelist) and the patch
# readers and writers (quillborn-fuzz-patch), the level-folder importer (quillborn-fuzz-import) and the
# recovery journal's reader and replay (quillborn-fuzz-journal).
fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLBORN_UI=OFF -DQUILLBORN_TESTS=OFF -DQUILLBORN_BENCH=OFF -DQUILLBORN_FUZZ=ON > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target quillborn-fuzz quillborn-fuzz-datafile quillborn-fuzz-namelist quillborn-fuzz-patch \
	  quillborn-fuzz-import quillborn-fuzz-journal

fuzz-bin = $(FUZZ_BUILD)/bin/quillborn-fuzz$(if $(filter model,$(1)),,-$(1))

# Each target in turn for FUZZ_SECONDS seconds each, growing the working corpora;
# FUZZ_TARGETS=datafile FUZZ_SECONDS=0 runs one target until stopped.
fuzz: fuzz-build
	@export QB_BUILD=$(BUILD); $(foreach t,$(FUZZ_TARGETS),fuzz/run-fuzzer $(call fuzz-bin,$(t)) $(FUZZ_SECONDS) &&) true

# A bounded run of each target from the committed seeds and the kept crash inputs only, as CI does:
# a minute in all, most of it for the slow model target.
fuzz-smoke: fuzz-build
	@export FUZZ_FRESH=1 QB_BUILD=$(BUILD); fuzz/run-fuzzer $(call fuzz-bin,model) 25 && fuzz/run-fuzzer $(call fuzz-bin,datafile) 8 && \
	  fuzz/run-fuzzer $(call fuzz-bin,namelist) 8 && fuzz/run-fuzzer $(call fuzz-bin,patch) 9 && \
	  fuzz/run-fuzzer $(call fuzz-bin,import) 6 && fuzz/run-fuzzer $(call fuzz-bin,journal) 4

# A Debian package of the programs installed under /usr: build-package/quillborn_<version>_<arch>.deb.
PACKAGE_BUILD ?= build-package
package: deps
	@cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DQUILLBORN_TESTS=OFF -DQUILLBORN_BENCH=OFF > /dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
