# Third-party libraries, all from Debian; nothing is vendored. The Linux build takes most of them
# from the distribution's binary packages. scripts/build-deps.sh builds the rest from Debian's
# source packages into a prefix outside the clone, linked from build/deps/<target>: on Linux
# Tesseract and the toml++ headers, for Windows every library (static).
if(WIN32)
  set(LANEWATCH_DEPS_TARGET windows)
else()
  set(LANEWATCH_DEPS_TARGET host)
endif()
set(LANEWATCH_DEPS "${PROJECT_SOURCE_DIR}/build/deps/${LANEWATCH_DEPS_TARGET}" CACHE PATH
    "Prefix of the libraries built by scripts/build-deps.sh ${LANEWATCH_DEPS_TARGET}")
if(NOT EXISTS "${LANEWATCH_DEPS}/COMPLETE")
  message(FATAL_ERROR "${LANEWATCH_DEPS} holds no complete dependency build: "
                      "run scripts/build-deps.sh ${LANEWATCH_DEPS_TARGET}")
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(WIN32)
  # Only the prefix: never a host library, header or pkg-config file.
  list(PREPEND CMAKE_FIND_ROOT_PATH "${LANEWATCH_DEPS}")
  set(ENV{PKG_CONFIG_LIBDIR} "${LANEWATCH_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(PKG_CONFIG_ARGN --static)
  # Fully static: no libstdc++, libgcc, winpthread or zlib DLL beside the exe, so never an
  # import library (.dll.a) either.
  add_link_options(-static -Wl,--no-insert-timestamp)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  # GCC 12's atomic wait, without a futex on Windows, can lose a wake-up; std::stop_callback
  # waits on a semaphore built on it, so a worker's stop-aware sleep now and then never saw the
  # stop and its jthread never joined (lanewatch.exe hung on quitting). POSIX semaphores
  # (winpthreads) instead; every file of ours must agree, so it is set for all of them.
  add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)

  find_package(CURL CONFIG REQUIRED)
  find_package(fmt 9 CONFIG REQUIRED)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  pkg_check_modules(LEPTONICA REQUIRED IMPORTED_TARGET lept)
  # Its header marks every function dllimport unless told the library is static.
  target_compile_definitions(PkgConfig::UTF8PROC INTERFACE UTF8PROC_STATIC)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  # Its random source (never used to verify, but linked) is advapi32's RtlGenRandom.
  target_compile_definitions(PkgConfig::SODIUM INTERFACE SODIUM_STATIC)
  target_link_libraries(PkgConfig::SODIUM INTERFACE advapi32)
  # lept.pc names zlib before libpng, which needs it: a static link wants it after.
  find_library(LANEWATCH_ZLIB_LIBRARY NAMES libz.a REQUIRED)
  target_link_libraries(PkgConfig::LEPTONICA INTERFACE ${LANEWATCH_ZLIB_LIBRARY})
  find_library(LANEWATCH_ARCHIVE_LIBRARY NAMES libarchive.a PATHS "${LANEWATCH_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
  add_library(LibArchive::LibArchive STATIC IMPORTED)
  set_target_properties(LibArchive::LibArchive PROPERTIES
    IMPORTED_LOCATION "${LANEWATCH_ARCHIVE_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LANEWATCH_DEPS}/include"
    INTERFACE_COMPILE_DEFINITIONS "LIBARCHIVE_STATIC"
    INTERFACE_LINK_LIBRARIES "${LANEWATCH_ZLIB_LIBRARY}")

  # Header-only libraries: the distribution's headers, copied into the prefix.
  foreach(header_lib nlohmann_json::nlohmann_json CLI11::CLI11)
    add_library(${header_lib} INTERFACE IMPORTED)
    set_target_properties(${header_lib} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LANEWATCH_DEPS}/include")
  endforeach()
  set(LANEWATCH_TESSERACT_SYSLIBS ws2_32)
else()
  find_package(CURL REQUIRED)
  find_package(nlohmann_json 3.11 REQUIRED)
  find_package(fmt 9 REQUIRED)
  find_package(CLI11 REQUIRED)
  find_package(LibArchive REQUIRED)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  pkg_check_modules(LEPTONICA REQUIRED IMPORTED_TARGET lept)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xrandr)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  set(LANEWATCH_TESSERACT_SYSLIBS)
endif()

# Tesseract built without OpenMP: the distribution's spins a thread per core after every
# recognition, and OpenMP reads its settings before main can change them.
find_library(LANEWATCH_TESSERACT_LIBRARY NAMES libtesseract.a PATHS "${LANEWATCH_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
add_library(Tesseract::libtesseract STATIC IMPORTED)
set_target_properties(Tesseract::libtesseract PROPERTIES
  IMPORTED_LOCATION "${LANEWATCH_TESSERACT_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LANEWATCH_DEPS}/include"
  INTERFACE_LINK_LIBRARIES "PkgConfig::LEPTONICA;Threads::Threads;${LANEWATCH_TESSERACT_SYSLIBS}")

# toml++ header-only from the patched copy of the distribution's headers, so the parser is
# compiled with our flags (and instrumentation) instead of linked from the shared library.
if(NOT EXISTS "${LANEWATCH_DEPS}/include/toml++/toml.h")
  message(FATAL_ERROR "${LANEWATCH_DEPS} lacks the toml++ headers: run scripts/build-deps.sh ${LANEWATCH_DEPS_TARGET}")
endif()
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${LANEWATCH_DEPS}/include"
  INTERFACE_COMPILE_DEFINITIONS "TOML_HEADER_ONLY=1")

# Test servers and demo peers (cpp-httplib over OpenSSL) exist on the host only.
if(NOT WIN32 AND (LANEWATCH_BUILD_TESTS OR LANEWATCH_BUILD_TOOLS))
  find_package(OpenSSL REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(LANEWATCH_BUILD_TESTS)
  if(WIN32)
    find_package(GTest CONFIG REQUIRED)
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()
if(LANEWATCH_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The language data Tesseract reads, embedded into the executable at build time.
set(LANEWATCH_ENG_TRAINEDDATA "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata" CACHE FILEPATH
    "eng.traineddata to embed (4,113,088 bytes)")
