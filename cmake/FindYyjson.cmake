# Finds yyjson through its CMake package, else through pkg-config (0.10 or
# later), and provides the imported target yyjson::yyjson. Debian's CMake
# package carries no version file, so the version is checked when compiling.
find_package(yyjson QUIET CONFIG)
if(NOT TARGET yyjson::yyjson)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(YYJSON REQUIRED IMPORTED_TARGET yyjson>=0.10)
  add_library(yyjson::yyjson ALIAS PkgConfig::YYJSON)
endif()
