# 安装与打包：cmake --install 装上服务器和库（头文件、静态库、CMake 包 tovra、pkg-config 文件 tovra.pc）；
# cpack -G DEB 打成两个 Debian 包：tovra（服务器，去掉符号）与 tovra-dev（库、头文件、CMake 包与 .pc）。
# 头文件与库都按构建时实有的收：标准库/、运行时支持库/ 下的每个头文件，本目录里每个 tovra_ 库目标。
include(CMakePackageConfigHelpers)

# 库放进多架构的文件夹（lib/x86_64-linux-gnu）：GNUInstallDirs 只在前缀是 /usr 时自己这样定，
# 而 Debian 包是从按 /usr/local 配置的构建目录打出来的，所以有架构名时先定下。
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)
set(TOVRA_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/tovra)
set(TOVRA_LIB_DIR ${CMAKE_INSTALL_LIBDIR})
set(TOVRA_CMAKE_DIR ${TOVRA_LIB_DIR}/cmake/tovra)

install(TARGETS web_server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
# 每个 Debian 包在 /usr/share/doc/<包名>/ 下带它的 copyright
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovra COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovra-dev COMPONENT dev)

# 库目标：tovra_native → tovra::native，tovra_std → tovra::std，tovra_program → tovra::program ……
get_property(all_targets DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
set(TOVRA_LIBRARIES)
foreach(tgt IN LISTS all_targets)
  get_target_property(kind ${tgt} TYPE)
  # tovra_web_server_text 是服务器自己的纯文字函数（测试与模糊测试也连它），不是库的一部分，不装
  if(kind MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY)$" AND tgt MATCHES "^tovra_(.+)$"
     AND NOT tgt STREQUAL "tovra_web_server_text")
    set_target_properties(${tgt} PROPERTIES EXPORT_NAME ${CMAKE_MATCH_1})
    list(APPEND TOVRA_LIBRARIES ${tgt})
  endif()
endforeach()

install(TARGETS ${TOVRA_LIBRARIES} EXPORT tovraTargets
  ARCHIVE DESTINATION ${TOVRA_LIB_DIR} COMPONENT dev)
install(EXPORT tovraTargets NAMESPACE tovra:: FILE tovraTargets.cmake DESTINATION ${TOVRA_CMAKE_DIR}
  COMPONENT dev)
install(DIRECTORY 标准库 运行时支持库 DESTINATION ${TOVRA_INCLUDE_DIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")

file(WRITE ${PROJECT_BINARY_DIR}/tovraConfig.cmake
  "# find_package(tovra CONFIG) 给出 tovra::native、tovra::std、tovra::start、tovra::entry 与\n"
  "# tovra::program（入口加模块表：一个定义了 应用初始化() 的程序链接它即可）。\n"
  "include(\"\${CMAKE_CURRENT_LIST_DIR}/tovraTargets.cmake\")\n")
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tovraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tovraConfig.cmake ${PROJECT_BINARY_DIR}/tovraConfigVersion.cmake
  DESTINATION ${TOVRA_CMAKE_DIR} COMPONENT dev)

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
file(RELATIVE_PATH pc_to_prefix /${TOVRA_LIB_DIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
file(WRITE ${PROJECT_BINARY_DIR}/tovra.pc
  "prefix=\${pcfiledir}/${pc_to_prefix}\n"
  "includedir=\${prefix}/${TOVRA_INCLUDE_DIR}\n"
  "libdir=\${prefix}/${TOVRA_LIB_DIR}\n"
  "\n"
  "Name: tovra\n"
  "Description: Tovra 的原生层、标准库与程序入口（程序自己定义 应用初始化()）\n"
  "Version: ${PROJECT_VERSION}\n"
  "Cflags: -std=c++20 -I\${includedir}\n"
  "Libs: -L\${libdir} ${TOVRA_PC_LIBS}\n")
install(FILES ${PROJECT_BINARY_DIR}/tovra.pc DESTINATION ${TOVRA_LIB_DIR}/pkgconfig COMPONENT dev)

# 作为别人的子项目时不打包：CPack 的配置归上层。
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

# Debian 包：服务器一个包，库一个 -dev 包，都装在 /usr 下。
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)  # 只去掉可执行文件的符号；静态库照原样
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tovra 维护者 <root@localhost>")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tovra)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION web)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "单线程静态文件网页服务器 tovra_简易网页服务器")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME tovra-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Tovra 的原生层、标准库与程序入口：静态库、头文件、CMake 包 tovra 与 pkg-config 文件 tovra.pc")
# 依赖不交给 dpkg-shlibdeps 去算：CPack 把非 ASCII 的文件名转义之后再交给它，它找不到服务器程序。
# 这几项是 dpkg-shlibdeps 对服务器程序算出的（libstdc++6 按构建用的 GCC 12 定）；服务器不连 ICU。
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.4), libstdc++6 (>= 12)")
# 用库的程序照 tovra.pc 与 CMake 包连 -licui18n -licuuc：要 ICU 的运行库，链接时还要它的 -dev。
set(dev_depends "libc6 (>= 2.34), libgcc-s1 (>= 3.4), libstdc++6 (>= 12)")
if(ICU_FOUND)
  string(REGEX MATCH "^[0-9]+" icu_major "${ICU_VERSION}")
  string(APPEND dev_depends ", libicu${icu_major}, libicu-dev")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${dev_depends}")
include(CPack)
