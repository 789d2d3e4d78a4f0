# 安装与打包：cmake --install 装上服务器和库（头文件、静态库、CMake 包 tovra、pkg-config 文件 tovra.pc）；
# cpack -G DEB 打成两个 Debian 包：tovra（服务器，去掉符号，带手册页）与 tovra-dev（库、头文件、CMake 包与 .pc）。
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

# Debian 包的维护者，一个构建设置：默认照 Debian 的工具（dch 之类）取 DEBFULLNAME 与 DEBEMAIL。
if(DEFINED ENV{DEBEMAIL} AND "$ENV{DEBEMAIL}" MATCHES "<")
  set(tovra_maintainer "$ENV{DEBEMAIL}")
elseif(DEFINED ENV{DEBEMAIL})
  set(tovra_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  string(STRIP "${tovra_maintainer}" tovra_maintainer)
else()
  set(tovra_maintainer "Tovra 维护者 <tovra@example.org>")
endif()
set(TOVRA_MAINTAINER "${tovra_maintainer}" CACHE STRING
  "Debian 包的维护者：名字 <邮箱>（默认取环境变量 DEBFULLNAME 与 DEBEMAIL）")

# 装进包里的几样要先做好：手册页与变更记录压成 .gz，链接先建好。源文件改了就重新配置。
set(tovra_staging ${PROJECT_BINARY_DIR}/安装)
file(MAKE_DIRECTORY ${tovra_staging})
function(tovra_gzip src out)  # gzip -9n：最大压缩，不记时间与文件名，同样的源得同样的字节
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  execute_process(COMMAND gzip -9n -c ${src} OUTPUT_FILE ${out} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${src} 失败")
  endif()
endfunction()

# 每个 Debian 包在 /usr/share/doc/<包名>/ 下带它的 copyright 与变更记录（本地包的叫 changelog.gz）。
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${tovra_staging}/changelog @ONLY)
tovra_gzip(${tovra_staging}/changelog ${tovra_staging}/changelog.gz)
foreach(pkg_component IN ITEMS tovra:server tovra-dev:dev)
  string(REPLACE ":" ";" pkg_component ${pkg_component})
  list(GET pkg_component 0 pkg)
  list(GET pkg_component 1 component)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${tovra_staging}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pkg} COMPONENT ${component})
endforeach()

# lintian 对 tovra 包的说明：每条前面一行注释说为什么。
set(tovra_lintian_overrides ${tovra_staging}/lintian-overrides)
install(FILES ${tovra_lintian_overrides} RENAME tovra
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT server)

# tovra_install_program(<目标> <阿斯基名> <手册页源文件>)：把 <目标> 做出的程序装进 bin/（tovra 包），
# 旁边一个指向它的阿斯基名字；手册页源文件（groff，相对项目根）装成程序名的那页，阿斯基名的那页链到它。
# 程序名不是阿斯基的，lintian 的说明里记下它为什么留着。再加一个程序就是再写一行。
function(tovra_install_program target ascii manual)
  get_target_property(name ${target} OUTPUT_NAME)
  set(dir ${tovra_staging}/${target})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${name} ${dir}/${ascii} SYMBOLIC)
  tovra_gzip(${PROJECT_SOURCE_DIR}/${manual} ${dir}/${name}.1.gz)
  file(CREATE_LINK ${name}.1.gz ${dir}/${ascii}.1.gz SYMBOLIC)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${dir}/${ascii} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${dir}/${name}.1.gz ${dir}/${ascii}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
  if(NOT name MATCHES "^[!-~]+$")
    # lintian 报这一条时把文件名的每个字节当作一个字符：非阿斯基的每一段写成 *，两种读法都配得上。
    # 同样的样子只写一条（lintian 不许重复），说明里列出它盖住的每个名字；配置末了一并写出。
    string(REGEX REPLACE "[^!-~]+" "*" pattern "${name}")
    set_property(GLOBAL APPEND PROPERTY tovra_lintian_patterns "${pattern}")
    set_property(GLOBAL APPEND PROPERTY "tovra_lintian_names ${pattern}" "${name}（阿斯基的名字 ${ascii} 装在旁边，指向它）")
  endif()
endfunction()

function(tovra_write_lintian_overrides)
  get_property(patterns GLOBAL PROPERTY tovra_lintian_patterns)
  list(REMOVE_DUPLICATES patterns)
  set(text "")
  foreach(pattern IN LISTS patterns)
    get_property(names GLOBAL PROPERTY "tovra_lintian_names ${pattern}")
    list(JOIN names "、" names)
    string(APPEND text "# 这些名字留着，它们的用法说明与文档都用它：${names}。\n"
      "tovra: file-name-in-PATH-is-not-ASCII [usr/bin/${pattern}]\n")
  endforeach()
  file(WRITE ${tovra_lintian_overrides} "${text}")
endfunction()
cmake_language(DEFER CALL tovra_write_lintian_overrides)

tovra_install_program(web_server tovra-simple-http-server docs/手册/tovra_简易网页服务器.1)
tovra_install_program(concurrent_web_server tovra-http-server docs/手册/tovra_并发网页服务器.1)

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
# 内部/ 里是只有测试与基准要看的东西，不装
install(DIRECTORY 标准库 运行时支持库 DESTINATION ${TOVRA_INCLUDE_DIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h" PATTERN "内部" EXCLUDE)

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
# 去掉符号照 Debian 的规矩由 cmake/去掉符号.cmake 做：程序去掉全部符号，静态库只去掉调试信息，
# 两者都去掉 .comment 与 .note。CPack 自己的只管程序，也不去掉 .comment。
set(CPACK_STRIP_FILES OFF)
set(CPACK_TOVRA_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/去掉符号.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVRA_MAINTAINER}")
# 描述的第一行是摘要，其余是详细描述（CPack 按 Debian 的格式缩进，空行写成“ .”）。
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tovra)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION web)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "一次一个连接的静态文件 HTTP 服务器
tovra_简易网页服务器（阿斯基的名字 tovra-simple-http-server）在启动时的
工作目录里以 HTTP/1.1 提供静态文件：GET 与 HEAD 请求一个文件时答复它的
字节，内容种类按后缀定；请求一个文件夹时答复其中的 index.html，没有就答复
生成的目录页。每个答复之后关闭连接。
.
单线程，一次服务一个连接，每次读写最多等五秒。只读命令行：--本机 只绑
127.0.0.1，另可给一个端口（默认 8000）。含 .. 或反斜杠的请求一律拒绝。
.
tovra_并发网页服务器（阿斯基的名字 tovra-http-server）提供同样的文件、送出
同样的字节，命令行也一样，但同时服务许多连接：一个闲着或慢的客户不耽误别人。")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME tovra-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "Tovra 的原生层、标准库与程序入口（静态库与头文件）
用 C++20 写程序的库：字符串与字节串、文件与路径、传输控制协议、协程与
异步任务、HTTP 客户端、子进程、终端按键与转写。程序定义 应用初始化() 作为
顶层，或自己写 main 并先调用 Tovra_启动。
.
包里有静态库、按模块路径放的头文件（/usr/include/tovra/）、CMake 包
tovra（find_package(tovra)，目标 tovra::program）与 pkg-config 文件
tovra.pc。")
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
