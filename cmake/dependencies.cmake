# Third-party libraries come from Debian packages. The Windows cross-build
# finds the same libraries cross-compiled into KESTRUM_WIN_DEPS (see
# scripts/windows-deps.sh); headers-only ones are copied there too.
set(KESTRUM_WIN_DEPS "" CACHE PATH "prefix of the cross-built libraries (Windows build)")

if(WIN32)
  if(NOT KESTRUM_WIN_DEPS)
    message(FATAL_ERROR "set KESTRUM_WIN_DEPS to the cross-built library prefix")
  endif()
  add_library(kestrum_snappy STATIC IMPORTED GLOBAL)
  set_target_properties(kestrum_snappy PROPERTIES
    IMPORTED_LOCATION ${KESTRUM_WIN_DEPS}/lib/libsnappy.a
    INTERFACE_INCLUDE_DIRECTORIES ${KESTRUM_WIN_DEPS}/include)
  add_library(kestrum_sodium STATIC IMPORTED GLOBAL)
  set_target_properties(kestrum_sodium PROPERTIES
    IMPORTED_LOCATION ${KESTRUM_WIN_DEPS}/lib/libsodium.a
    INTERFACE_INCLUDE_DIRECTORIES ${KESTRUM_WIN_DEPS}/include
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
  set(KESTRUM_GTEST_DIR ${KESTRUM_WIN_DEPS}/googletest CACHE PATH "googletest sources")
  # cpp-httplib as its single header; it needs Winsock.
  add_library(kestrum_httplib INTERFACE)
  target_include_directories(kestrum_httplib SYSTEM INTERFACE ${KESTRUM_WIN_DEPS}/include)
  target_compile_definitions(kestrum_httplib INTERFACE _WIN32_WINNT=0x0A00)
  target_link_libraries(kestrum_httplib INTERFACE ws2_32)
else()
  find_package(PkgConfig REQUIRED)
  find_library(SNAPPY_LIB snappy REQUIRED)
  find_path(SNAPPY_INC snappy.h REQUIRED)
  add_library(kestrum_snappy INTERFACE)
  target_link_libraries(kestrum_snappy INTERFACE ${SNAPPY_LIB})
  target_include_directories(kestrum_snappy SYSTEM INTERFACE ${SNAPPY_INC})
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  add_library(kestrum_sodium INTERFACE)
  target_link_libraries(kestrum_sodium INTERFACE PkgConfig::SODIUM)
  find_package(CURL REQUIRED)
  # libcurl's TLS is OpenSSL's; the program initialises OpenSSL itself first,
  # to keep its clean-up at exit away from a check still running.
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  add_library(kestrum_curl INTERFACE)
  target_link_libraries(kestrum_curl INTERFACE CURL::libcurl OpenSSL::Crypto)
  set(KESTRUM_GTEST_DIR /usr/src/googletest CACHE PATH "googletest sources")
  # Debian builds cpp-httplib as a shared library; its pkg-config flags
  # carry the feature macros the library was compiled with.
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(kestrum_httplib INTERFACE)
  target_link_libraries(kestrum_httplib INTERFACE PkgConfig::HTTPLIB)
endif()
