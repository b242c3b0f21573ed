# Third-party libraries, all from Debian; nothing is vendored. Most come from the distribution's
# binary packages. scripts/build-deps.sh builds the rest from Debian's source packages into a
# prefix outside the clone, linked from build/deps/<target>.
set(LANEWATCH_DEPS "${PROJECT_SOURCE_DIR}/build/deps/host" CACHE PATH
    "Prefix of the libraries built by scripts/build-deps.sh host")
if(NOT EXISTS "${LANEWATCH_DEPS}/COMPLETE")
  message(FATAL_ERROR "${LANEWATCH_DEPS} holds no complete dependency build: run scripts/build-deps.sh host")
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt 9 REQUIRED)
find_package(CLI11 REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(LEPTONICA REQUIRED IMPORTED_TARGET lept)

# Tesseract built without OpenMP: the distribution's spins a thread per core after every
# recognition, and OpenMP reads its settings before main can change them.
find_library(LANEWATCH_TESSERACT_LIBRARY NAMES libtesseract.a PATHS "${LANEWATCH_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
add_library(Tesseract::libtesseract STATIC IMPORTED)
set_target_properties(Tesseract::libtesseract PROPERTIES
  IMPORTED_LOCATION "${LANEWATCH_TESSERACT_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LANEWATCH_DEPS}/include"
  INTERFACE_LINK_LIBRARIES "PkgConfig::LEPTONICA;Threads::Threads")

# toml++ header-only from the patched copy of the distribution's headers, so the parser is
# compiled with our flags (and instrumentation) instead of linked from the shared library.
if(NOT EXISTS "${LANEWATCH_DEPS}/include/toml++/toml.h")
  message(FATAL_ERROR "${LANEWATCH_DEPS} lacks the toml++ headers: run scripts/build-deps.sh host")
endif()
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${LANEWATCH_DEPS}/include"
  INTERFACE_COMPILE_DEFINITIONS "TOML_HEADER_ONLY=1")
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xrandr)
# Release archives (zip, tar.gz) for the self-update.
find_package(LibArchive REQUIRED)
if(LANEWATCH_BUILD_TESTS OR LANEWATCH_BUILD_TOOLS)
  find_package(OpenSSL REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(LANEWATCH_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(LANEWATCH_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The language data Tesseract reads, embedded into the executable at build time.
set(LANEWATCH_ENG_TRAINEDDATA "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata" CACHE FILEPATH
    "eng.traineddata to embed (4,113,088 bytes)")
