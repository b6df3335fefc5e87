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

# Each source folder becomes one static library made of every source file in it, so
# adding a unit never means editing a CMakeLists.txt.
#   zm_library(NAME zm_core DEPS zm_db Qt6::Widgets [EXCLUDE file.cpp ...])
function(zm_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(_ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM _srcs ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
  endforeach()
  set(_has_cpp FALSE)
  foreach(_s IN LISTS _srcs)
    if(_s MATCHES "\\.(cpp|c)$")
      set(_has_cpp TRUE)
    endif()
  endforeach()
  if(_has_cpp)
    add_library(${ARG_NAME} STATIC ${_srcs})
    target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
    zm_autogen_follows_sources(${ARG_NAME} "${_srcs}")
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/pch.h)
      target_precompile_headers(${ARG_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pch.h)
    endif()
  else()
    # Folder with no units yet: an interface target keeps the link lines stable.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test program per tests/ folder, made of every .cpp in it; each GoogleTest case
# is its own CTest test, found when the tests run.
#   zm_test(NAME test_core DEPS zm_core)
function(zm_test)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${ARG_NAME} ${_srcs})
  zm_autogen_follows_sources(${ARG_NAME} "${_srcs}")
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} zm_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${ARG_NAME} PRIVATE ZM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
