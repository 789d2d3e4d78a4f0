# 安装与打包：cmake --install 装上服务器和库（头文件、静态库、CMake 包 tovra、pkg-config 文件 tovra.pc）；
# cpack -G DEB 把同样这些打成一个 Debian 包。
# 头文件与库都按构建时实有的收：标准库/、运行时支持库/ 下的每个头文件，本目录里每个 tovra_ 库目标。
include(CMakePackageConfigHelpers)

set(TOVRA_INCLUDE_DIR include/tovra)
set(TOVRA_LIB_DIR lib)
set(TOVRA_CMAKE_DIR ${TOVRA_LIB_DIR}/cmake/tovra)

# 库目标：tovra_native → tovra::native，tovra_std → tovra::std，tovra_program → tovra::program ……
get_property(all_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
set(TOVRA_LIBRARIES)
foreach(tgt IN LISTS all_targets)
  get_target_property(kind ${tgt} TYPE)
  if(kind MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY)$" AND tgt MATCHES "^tovra_(.+)$")
    set_target_properties(${tgt} PROPERTIES EXPORT_NAME ${CMAKE_MATCH_1})
    list(APPEND TOVRA_LIBRARIES ${tgt})
  endif()
endforeach()

install(TARGETS ${TOVRA_LIBRARIES} EXPORT tovraTargets
  ARCHIVE DESTINATION ${TOVRA_LIB_DIR})
install(EXPORT tovraTargets NAMESPACE tovra:: FILE tovraTargets.cmake DESTINATION ${TOVRA_CMAKE_DIR})
install(DIRECTORY 标准库 运行时支持库 DESTINATION ${TOVRA_INCLUDE_DIR}
  FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")

file(WRITE ${CMAKE_BINARY_DIR}/tovraConfig.cmake
  "# find_package(tovra CONFIG) 给出 tovra::native、tovra::std、tovra::start、tovra::entry 与\n"
  "# tovra::program（入口加模块表：一个定义了 应用初始化() 的程序链接它即可）。\n"
  "include(\"\${CMAKE_CURRENT_LIST_DIR}/tovraTargets.cmake\")\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tovraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/tovraConfig.cmake ${CMAKE_BINARY_DIR}/tovraConfigVersion.cmake
  DESTINATION ${TOVRA_CMAKE_DIR})

# pkg-config：静态库按依赖的顺序排（入口、模块表、库、原生层，别的 tovra_ 库插在原生层之前），
# 再跟上它们要的系统库。前缀从 .pc 文件所在处推出，装到哪里、解包到哪里都能用。
set(link_order tovra_entry tovra_start tovra_std)
foreach(tgt IN LISTS TOVRA_LIBRARIES)
  get_target_property(kind ${tgt} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY" AND NOT tgt IN_LIST link_order AND NOT tgt STREQUAL "tovra_native")
    list(APPEND link_order ${tgt})
  endif()
endforeach()
list(APPEND link_order tovra_native)
set(TOVRA_PC_LIBS)
set(system_libs)
foreach(tgt IN LISTS link_order)
  string(APPEND TOVRA_PC_LIBS " -l${tgt}")
  get_target_property(deps ${tgt} INTERFACE_LINK_LIBRARIES)
  foreach(item IN LISTS deps)
    if(item MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(item AND NOT TARGET ${item} AND NOT item MATCHES "^\\$<")
      if(item MATCHES "^-")
        list(APPEND system_libs ${item})
      else()
        list(APPEND system_libs -l${item})
      endif()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES system_libs)
list(JOIN system_libs " " system_libs)
string(APPEND TOVRA_PC_LIBS " ${system_libs}")
string(STRIP "${TOVRA_PC_LIBS}" TOVRA_PC_LIBS)
file(WRITE ${CMAKE_BINARY_DIR}/tovra.pc
  "prefix=\${pcfiledir}/../..\n"
  "includedir=\${prefix}/${TOVRA_INCLUDE_DIR}\n"
  "libdir=\${prefix}/${TOVRA_LIB_DIR}\n"
  "\n"
  "Name: tovra\n"
  "Description: Tovra 的原生层、标准库与程序入口（程序自己定义 应用初始化()）\n"
  "Version: ${PROJECT_VERSION}\n"
  "Cflags: -std=c++20 -I\${includedir}\n"
  "Libs: -L\${libdir} ${TOVRA_PC_LIBS}\n")
install(FILES ${CMAKE_BINARY_DIR}/tovra.pc DESTINATION ${TOVRA_LIB_DIR}/pkgconfig)

# Debian 包：服务器与库一起，装在 /usr 下。
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "单线程静态文件网页服务器 tovra_简易网页服务器，及其原生层与标准库")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tovra 维护者 <root@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
# 依赖不交给 dpkg-shlibdeps 去算：CPack 把非 ASCII 的文件名转义之后再交给它，它找不到服务器程序。
# 这几项是 dpkg-shlibdeps 对服务器程序算出的（libstdc++6 按构建用的 GCC 12 定）。
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.4), libstdc++6 (>= 12)")
include(CPack)
