# Moc and uic must run again when a globbed folder gains or loses a file; the autogen
# step does not notice that by itself, so a changed file list drops its timestamp.
function(zm_autogen_follows_sources target sources)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(_old "")
  if(EXISTS ${_list})
    file(READ ${_list} _old)
  endif()
  if(NOT _old STREQUAL "${sources}")
    file(WRITE ${_list} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# The headers a library precompiles, by the Qt modules it links: the standard library and
# Qt headers nearly every unit includes, and above the table layer its headers. Each library
# compiles its own (the libraries differ in their compile definitions). A precompiled header
# costs about what three units parsing those headers cost, so only a library that compiles
# at least three translation units (units, or unity batches of them) besides its moc unit
# precompiles its headers.
set(ZM_PCH_CORE <algorithm> <array> <functional> <memory> <optional> <vector> <cmath> <cstring>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
    <QString> <QStringList> <QVariant>)
set(ZM_PCH_GUI <QColor> <QFont> <QImage> <QPainter>)
set(ZM_PCH_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QKeyEvent>
    <QLabel> <QLineEdit> <QMenu> <QPushButton> <QWidget>)
set(ZM_PCH_TABLES ${CMAKE_SOURCE_DIR}/src/platform/db/Table.h
    ${CMAKE_SOURCE_DIR}/src/platform/db/Field.h ${CMAKE_SOURCE_DIR}/src/platform/db/DataSource.h
    ${CMAKE_SOURCE_DIR}/src/platform/db/DbError.h)

# The precompiled headers of a target, from what its link closure reaches.
function(zm_precompile_headers target)
  if(NOT ZM_PRECOMPILED_HEADERS)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  list(FILTER _sources INCLUDE REGEX "\\.(cpp|c)$")
  list(LENGTH _sources _units)
  if(ZM_UNITY_BUILD)
    math(EXPR _units "(${_units} + ${CMAKE_UNITY_BUILD_BATCH_SIZE} - 1) / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
  endif()
  if(_units LESS 3)
    return()
  endif()
  get_target_property(_deps ${target} INTERFACE_LINK_LIBRARIES)
  zm_link_closure(_all ${_deps})
  set(_headers ${ZM_PCH_CORE})
  if(Qt6::Gui IN_LIST _all OR Qt6::Widgets IN_LIST _all)
    list(APPEND _headers ${ZM_PCH_GUI})
  endif()
  if(Qt6::Widgets IN_LIST _all)
    list(APPEND _headers ${ZM_PCH_WIDGETS})
  endif()
  if(zm_db IN_LIST _all)
    list(APPEND _headers ${ZM_PCH_TABLES})
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()

# Each source folder becomes one static library made of every source file in it, so
# adding a unit never means editing a CMakeLists.txt. A folder whose units fall into two
# layers (the engine and its widgets) names the units of the second one: EXCLUDE them
# from the folder's library and give them to a second library with SOURCES.
#   zm_library(NAME zm_core DEPS zm_db [EXCLUDE file.cpp ...])
#   zm_library(NAME zm_controls SOURCES file.cpp file.h DEPS zm_core zm_ui)
function(zm_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;EXCLUDE;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _srcs)
  else()
    file(GLOB _srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  endif()
  foreach(_ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM _srcs ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
  endforeach()
  set(_has_cpp FALSE)
  foreach(_s IN LISTS _srcs)
    if(_s MATCHES "\\.(cpp|c)$")
      set(_has_cpp TRUE)
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZM_LIBRARIES ${ARG_NAME})
  if(_has_cpp)
    add_library(${ARG_NAME} STATIC ${_srcs})
    target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
    zm_autogen_follows_sources(${ARG_NAME} "${_srcs}")
    zm_precompile_headers(${ARG_NAME})
  else()
    # Headers only, or a folder with no units yet: an interface target.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
  # The files of the library, for the check of its #include lines (zm_check_layers).
  set_property(TARGET ${ARG_NAME} PROPERTY ZM_FILES ${_srcs})
endfunction()

# Every target the given targets link, directly or through others (aliases resolved), the
# given ones included.
function(zm_link_closure out)
  set(_seen "")
  set(_todo ${ARGN})
  while(_todo)
    list(POP_FRONT _todo _t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_aliased ${_t} ALIASED_TARGET)
    if(_aliased)
      list(APPEND _todo ${_aliased})
    endif()
    get_target_property(_deps ${_t} INTERFACE_LINK_LIBRARIES)
    if(_deps)
      list(APPEND _todo ${_deps})
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a target reaches a forbidden library through its link
# dependencies: the engine layers keep free of the widget libraries this way, and no library
# reaches one above it.
#   zm_forbid_dependency(zm_core Qt6::Widgets [more forbidden ...])
function(zm_forbid_dependency target)
  set(_forbidden ${ARGN})
  zm_link_closure(_all ${target})
  foreach(_t IN LISTS _all)
    get_target_property(_deps ${_t} INTERFACE_LINK_LIBRARIES)
    if(NOT _deps)
      continue()
    endif()
    foreach(_d IN LISTS _deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _d "${_d}")
      if(_d IN_LIST _forbidden)
        message(FATAL_ERROR "${target} must not depend on ${_d} (through ${_t})")
      endif()
    endforeach()
  endforeach()
endfunction()

# Which library owns each header, by its path under src/ as an #include names it: sets
# _owner_<the path as a C identifier> in the caller's scope.
#   zm_header_owners(zm_text zm_sys ...)
macro(zm_header_owners)
  foreach(_zm_lib ${ARGN})
    get_target_property(_zm_files ${_zm_lib} ZM_FILES)
    foreach(_zm_f IN LISTS _zm_files)
      if(_zm_f MATCHES "\\.h$")
        file(RELATIVE_PATH _zm_rel ${CMAKE_SOURCE_DIR}/src ${_zm_f})
        string(MAKE_C_IDENTIFIER "${_zm_rel}" _zm_key)
        set(_owner_${_zm_key} ${_zm_lib})
      endif()
    endforeach()
  endforeach()
endmacro()

# The header an #include line of a file names, as the compiler finds it, so that no spelling
# passes a check: a quoted name beside the file first, then (as an angled one) in the include
# folders, src/ the project's; "." and ".." resolved. Sets out to the header's path under src/
# for a header found beside the file, else to the name with "." and ".." resolved
# ("rules/../platform/ui/Box.h" is platform/ui/Box.h). A name that still climbs out of src/ or
# an include folder, or an absolute one, is refused: no check could tell what it reaches.
#   zm_included_header(header file line who): who names the file's library in a refusal.
function(zm_included_header out file line who)
  string(REGEX REPLACE "^[^<\"]*([<\"])([^>\"]+)[>\"].*$" "\\1;\\2" _parts "${line}")
  list(GET _parts 0 _quote)
  list(GET _parts 1 _name)
  get_filename_component(_dir ${file} DIRECTORY)
  if(IS_ABSOLUTE "${_name}")
    set(_header "${_name}")
  elseif(_quote STREQUAL "\"" AND EXISTS ${_dir}/${_name} AND NOT IS_DIRECTORY ${_dir}/${_name})
    cmake_path(SET _path NORMALIZE "${_dir}/${_name}")
    file(RELATIVE_PATH _header ${CMAKE_SOURCE_DIR}/src ${_path})
  else()
    cmake_path(SET _header NORMALIZE "${_name}")
  endif()
  if(IS_ABSOLUTE "${_header}" OR _header MATCHES "^\\.\\.(/|$)")
    zm_refuse_include(${file} "${line}" "${who}" ""
                      "a path out of its include folder, which no check can follow")
  endif()
  set(${out} ${_header} PARENT_SCOPE)
endfunction()

# Fails the configuration for an #include line of a file, naming the file, the line's number,
# who (the file's library), the include as written, the header it reaches when that reads
# otherwise, and why.
function(zm_refuse_include file line who header why)
  file(READ ${file} _text)
  string(FIND "\n${_text}" "\n${line}" _at)
  string(SUBSTRING "${_text}" 0 ${_at} _before)
  string(REGEX MATCHALL "\n" _breaks "${_before}")
  list(LENGTH _breaks _number)
  math(EXPR _number "${_number} + 1")
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${file})
  string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]+)[>\"].*$" "\\1" _spelled "${line}")
  if(header AND NOT header STREQUAL _spelled)
    string(APPEND _spelled " (${header})")
  endif()
  message(FATAL_ERROR "${_rel}:${_number} (${who}) includes ${_spelled}, ${why}")
endfunction()

# The folder of a Qt module's own headers (QtWidgets/, QtGui/).
function(zm_qt_header_folder out target module)
  get_target_property(_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  foreach(_dir IN LISTS _dirs)
    if(_dir MATCHES "/${module}$" AND IS_DIRECTORY ${_dir})
      set(${out} ${_dir} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No header folder ${module} among the include folders of ${target}")
endfunction()

# Fails the configuration when one of the given libraries links Qt Widgets, or when one of
# its files includes a Qt Widgets header (<QtWidgets/...>, <QWidget> or any other header Qt
# Widgets installs, read from its header folder; QtGui's own headers stay allowed), a form
# of the windows (ui_*.h) or a header of a library that links Qt Widgets (platform/ui/...,
# core/controls/...). Such a library's code then compiles and runs without widgets (tests
# and tools use it under a QCoreApplication). Called once every library exists.
#   zm_forbid_widgets(zm_core zm_files ...)
function(zm_forbid_widgets)
  get_property(_all GLOBAL PROPERTY ZM_LIBRARIES)
  zm_header_owners(${_all})
  set(_widget_libraries "")
  foreach(_lib IN LISTS _all)
    zm_link_closure(_linked ${_lib})
    if(Qt6::Widgets IN_LIST _linked)
      list(APPEND _widget_libraries ${_lib})
    endif()
  endforeach()
  # The names Qt Widgets installs a header under; a few of them forward to QtGui's header
  # of the same name (qaction.h), which is no widget.
  zm_qt_header_folder(_widgets Qt6::Widgets QtWidgets)
  zm_qt_header_folder(_gui Qt6::Gui QtGui)
  file(GLOB _names RELATIVE ${_widgets} LIST_DIRECTORIES false ${_widgets}/*)
  foreach(_name IN LISTS _names)
    if(NOT EXISTS ${_gui}/${_name})
      string(MAKE_C_IDENTIFIER "${_name}" _key)
      set(_qt_widgets_${_key} TRUE)
    endif()
  endforeach()
  foreach(_lib IN LISTS ARGN)
    zm_forbid_dependency(${_lib} Qt6::Widgets)
    get_target_property(_files ${_lib} ZM_FILES)
    foreach(_f IN LISTS _files)
      if(NOT _f MATCHES "\\.(cpp|h|c)$")
        continue()
      endif()
      file(STRINGS ${_f} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
      foreach(_line IN LISTS _includes)
        zm_included_header(_header ${_f} "${_line}" "${_lib}, a library without widgets")
        string(MAKE_C_IDENTIFIER "${_header}" _key)
        get_filename_component(_name "${_header}" NAME)
        set(_what "")
        if(_header MATCHES "^QtWidgets(/|$)" OR _qt_widgets_${_key})
          set(_what "a header of Qt Widgets")
        elseif(_name MATCHES "^ui_.*\\.h$")
          set(_what "a form of the windows")
        elseif(DEFINED _owner_${_key} AND _owner_${_key} IN_LIST _widget_libraries)
          set(_what "a header of ${_owner_${_key}}, which links Qt Widgets")
        endif()
        if(_what)
          zm_refuse_include(${_f} "${_line}" "${_lib}, a library without widgets" "${_header}"
                            "${_what}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# The libraries from the lowest to the highest: each may link and include only libraries
# before it. Fails the configuration when one lists one after it (zm_forbid_dependency for
# every upward pair) or when one of its files includes a header of a library after it.
#   zm_check_layers(zm_text zm_sys ... zm_app)
function(zm_check_layers)
  set(_order ${ARGN})
  set_property(GLOBAL PROPERTY ZM_LAYER_ORDER ${_order})
  get_property(_all GLOBAL PROPERTY ZM_LIBRARIES)
  foreach(_lib IN LISTS _all)
    if(NOT _lib IN_LIST _order)
      message(FATAL_ERROR "zm_check_layers: ${_lib} has no place in the order of the libraries")
    endif()
  endforeach()
  zm_header_owners(${_order})
  # The graph as docs/ARCHITECTURE.md draws it (checked by the test library_graph): each
  # library with what it links directly.
  set(_graph "")
  foreach(_lib IN LISTS _order)
    get_target_property(_deps ${_lib} INTERFACE_LINK_LIBRARIES)
    if(NOT _deps)
      set(_deps "")
    endif()
    list(TRANSFORM _deps REPLACE "^Qt6::" "Qt ")
    list(TRANSFORM _deps REPLACE "::.*$" "")
    list(JOIN _deps ", " _text)
    string(APPEND _graph "${_lib} <- ${_text}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/library-graph.txt "${_graph}")
  set(_above ${_order})
  foreach(_lib IN LISTS _order)
    list(POP_FRONT _above)
    if(_above)
      zm_forbid_dependency(${_lib} ${_above})
    endif()
    get_target_property(_files ${_lib} ZM_FILES)
    foreach(_f IN LISTS _files)
      if(NOT _f MATCHES "\\.(cpp|h|c)$")
        continue()
      endif()
      file(STRINGS ${_f} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
      foreach(_line IN LISTS _includes)
        zm_included_header(_header ${_f} "${_line}" "${_lib}")
        string(MAKE_C_IDENTIFIER "${_header}" _key)
        if(DEFINED _owner_${_key} AND _owner_${_key} IN_LIST _above)
          zm_refuse_include(${_f} "${_line}" "${_lib}" "${_header}"
                            "a header of ${_owner_${_key}}, a library above it")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# A test program of a folder that mirrors a source folder (tests/estimate, src/estimate) tests
# that folder's libraries, and the windows' library of its ui folder while those have no
# program of their own (tests/<folder>/ui): it links none above the highest of them in the
# order of the libraries (zm_check_layers), so a layer is tested without the windows above.
function(zm_check_test_layer program linked)
  file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(_order GLOBAL PROPERTY ZM_LAYER_ORDER)
  set(_dirs ${CMAKE_SOURCE_DIR}/src/${_folder})
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/ui/CMakeLists.txt)
    list(APPEND _dirs ${CMAKE_SOURCE_DIR}/src/${_folder}/ui)
  endif()
  set(_own "")
  foreach(_lib IN LISTS _order)
    get_target_property(_files ${_lib} ZM_FILES)
    foreach(_f IN LISTS _files)
      get_filename_component(_dir ${_f} DIRECTORY)
      if(_dir IN_LIST _dirs)
        set(_own ${_lib}) # the last one found is the highest
        break()
      endif()
    endforeach()
  endforeach()
  if(NOT _own)
    return()
  endif()
  list(FIND _order ${_own} _index)
  math(EXPR _index "${_index} + 1")
  set(_above "")
  list(LENGTH _order _count)
  if(_index LESS _count)
    list(SUBLIST _order ${_index} -1 _above)
  endif()
  foreach(_lib IN LISTS linked)
    if(_lib IN_LIST _above)
      message(FATAL_ERROR "${program} (tests/${_folder}) must not link ${_lib}, a library above "
                          "${_own}")
    endif()
  endforeach()
endfunction()

# One test program per tests/ folder, made of every .cpp in it. Its cases run one after
# another in one process, each with a home of its own; the process-wide state of every
# layer the program links is put back after each case by tests/support/reset/<library>.cpp
# (compiled once, as the object library zm_reset_<library>). The program takes the
# precompiled headers of its support library (Qt, GoogleTest, the table layer).
# CTest runs the program as one test (in SHARDS parts, for programs long enough to share
# out among the cores); a failing case is named in its output. OWN_PROCESS: GoogleTest
# filters of cases that need a process of their own (a second instance, a killed writer),
# each run as its own CTest test. HEADLESS: the program tests layers without widgets; its main
# starts a QCoreApplication, so a widget made by mistake fails. COST: about the seconds the
# program runs, for a long one: CTest starts the costliest first, so that a fresh build's run
# does not end waiting on a long program started last (later runs order by measured times).
#   zm_test(NAME test_core DEPS zm_core [HEADLESS] [SHARDS 2] [COST 60] [OWN_PROCESS "Suite.*" ...])
function(zm_test)
  cmake_parse_arguments(ARG "HEADLESS" "NAME;SHARDS;COST" "DEPS;OWN_PROCESS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _srcs)
    return()
  endif()
  zm_link_closure(_linked ${ARG_DEPS})
  zm_check_test_layer(${ARG_NAME} "${_linked}")
  set(_resets "")
  foreach(_lib IN LISTS _linked)
    if(TARGET zm_reset_${_lib})
      list(APPEND _resets zm_reset_${_lib})
    endif()
  endforeach()
  add_executable(${ARG_NAME} ${_srcs})
  zm_autogen_follows_sources(${ARG_NAME} "${_srcs}")
  if(ARG_HEADLESS)
    set(_support zm_test_support_core)
  else()
    set(_support zm_test_support)
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} ${_support} ${_resets} GTest::gtest
                                            GTest::gmock)
  if(ZM_PRECOMPILED_HEADERS)
    target_precompile_headers(${ARG_NAME} REUSE_FROM ${_support})
  endif()
  target_compile_definitions(${ARG_NAME} PRIVATE ZM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")

  set(_env "QT_QPA_PLATFORM=offscreen")
  set(_others "")
  foreach(_filter IN LISTS ARG_OWN_PROCESS)
    add_test(NAME ${ARG_NAME}.${_filter}
             COMMAND ${ARG_NAME} --gtest_filter=${_filter} --gtest_brief=1)
    set_tests_properties(${ARG_NAME}.${_filter} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 300)
    string(APPEND _others ":${_filter}")
  endforeach()
  set(_args --gtest_brief=1)
  if(_others)
    string(SUBSTRING "${_others}" 1 -1 _others)
    list(APPEND _args --gtest_filter=-${_others})
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  if(ARG_SHARDS EQUAL 1)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} ${_args})
    set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 900 COST ${ARG_COST})
  else()
    math(EXPR _last "${ARG_SHARDS} - 1")
    foreach(_i RANGE ${_last})
      math(EXPR _n "${_i} + 1")
      add_test(NAME ${ARG_NAME}.${_n}/${ARG_SHARDS} COMMAND ${ARG_NAME} ${_args})
      set_tests_properties(${ARG_NAME}.${_n}/${ARG_SHARDS} PROPERTIES
        ENVIRONMENT "${_env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${_i}"
        TIMEOUT 900 COST ${ARG_COST})
    endforeach()
  endif()
endfunction()
