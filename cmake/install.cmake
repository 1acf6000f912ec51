# Install rules: libsub.so and libsubdoc.so with their soname links, sub.h,
# sub_doc.h and sub_convert.h, a pkg-config file for each library, a CMake package
# (find_package(libsub) gives libsub::sub and libsub::subdoc), and subparse
# with its man page. Every installed file refers to the others by paths relative
# to itself, so a tree installed with `cmake --install build --prefix DIR`
# works wherever DIR is and wherever it is moved to.
include(CMakePackageConfigHelpers)

set(SUB_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/libsub)

install(TARGETS sub subdoc EXPORT libsubTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/sub.h ${PROJECT_SOURCE_DIR}/include/sub_doc.h
  ${PROJECT_SOURCE_DIR}/include/sub_convert.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT libsubTargets NAMESPACE libsub:: DESTINATION ${SUB_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/libsubConfig.cmake.in
  ${PROJECT_BINARY_DIR}/libsubConfig.cmake
  INSTALL_DESTINATION ${SUB_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/libsubConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/libsubConfig.cmake ${PROJECT_BINARY_DIR}/libsubConfigVersion.cmake
  DESTINATION ${SUB_PACKAGE_DIR})

# pkg-config finds the prefix from the place of the .pc file itself.
set(pc_prefix ${CMAKE_INSTALL_PREFIX})
if(NOT IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  file(RELATIVE_PATH pc_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" pc_prefix "\${pcfiledir}/${pc_prefix}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  set(pc_${dir} ${CMAKE_INSTALL_${dir}})
  if(NOT IS_ABSOLUTE ${pc_${dir}})
    set(pc_${dir} "\${prefix}/${pc_${dir}}")
  endif()
endforeach()
set(pc_name libsub)
set(pc_library sub)
set(pc_description "Timed-text parsing: subtitles, lyrics and danmaku, into one process-wide state")
configure_file(${CMAKE_CURRENT_LIST_DIR}/libsub.pc.in ${PROJECT_BINARY_DIR}/libsub.pc @ONLY)
set(pc_name libsubdoc)
set(pc_library subdoc)
set(pc_description "Timed-text parsing: subtitles, lyrics and danmaku, into documents the host owns")
configure_file(${CMAKE_CURRENT_LIST_DIR}/libsub.pc.in ${PROJECT_BINARY_DIR}/libsubdoc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/libsub.pc ${PROJECT_BINARY_DIR}/libsubdoc.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
