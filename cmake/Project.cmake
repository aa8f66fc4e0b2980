# Shared build settings and the helpers that give every top folder one
# library target with an include root of its own.

set(QL_WARNINGS -Wall -Wextra -Werror -Wsuggest-override -Wno-missing-field-initializers)
# Single precision arithmetic must round the same in every build.
set(QL_FLOAT -ffp-contract=off)

# The content folder the program, the tests and the benchmarks read: the
# authored content/ and what the build makes from it, assembled in the build
# folder (tools/art/art.cmake).
set(QL_CONTENT_DIR ${CMAKE_BINARY_DIR}/content)

set(QL_SANITIZE "" CACHE STRING "Sanitizers: address,undefined or thread")
if(QL_SANITIZE)
  add_compile_options(-fsanitize=${QL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QL_SANITIZE})
endif()

# Adds the layer folders in the order given. Every one must exist: a folder
# that is missing is a broken checkout, and leaving it out would only show up
# later as includes or symbols that cannot be found.
function(ql_add_layers)
  foreach(layer ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/CMakeLists.txt)
      message(FATAL_ERROR "layer ${layer}: ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/CMakeLists.txt is missing")
    endif()
    add_subdirectory(${layer})
  endforeach()
endfunction()

# Each library's headers are reachable only as <folder>/..., through a
# private include root that holds a link to the folder. A target that does
# not link a layer cannot include it.
function(ql_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(FATAL_ERROR "library ${name}: no .cpp files in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${name} STATIC ${srcs})
  set(inc ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${inc})
  if(NOT EXISTS ${inc}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${inc}/${name} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${inc})
  target_compile_options(${name} PRIVATE ${QL_WARNINGS} ${QL_FLOAT})
  target_compile_options(${name} PUBLIC ${QL_FLOAT})
  foreach(dep ${ARG_DEPS})
    if(TARGET ${dep} AND NOT dep MATCHES "::")
      get_target_property(kind ${dep} TYPE)
    else()
      set(kind "")
    endif()
    # Classes register themselves from static initialisers, so project
    # libraries are linked whole.
    if(kind STREQUAL "STATIC_LIBRARY")
      target_link_libraries(${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Keeps the folders of a library one-way. RULES lists them bottom up, each
# with the folders it may include ("canvas: core assets input render"); a
# folder may name only folders listed before it. cmake/check_folders.cmake
# runs before the library compiles and again whenever one of its files or the
# rules change: an include that breaks the order fails the build, naming the
# file, the line and the include.
function(ql_folder_order target)
  cmake_parse_arguments(ARG "" "" "RULES" ${ARGN})
  set(rules ${CMAKE_CURRENT_BINARY_DIR}/${target}_folders.txt)
  string(JOIN "\n" text ${ARG_RULES})
  file(CONFIGURE OUTPUT ${rules} CONTENT "${text}\n")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_folders.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} -DPREFIX=${target}
            -DRULES=${rules} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_folders.cmake
    DEPENDS ${files} ${rules} ${CMAKE_SOURCE_DIR}/cmake/check_folders.cmake
    COMMENT "Checking that the folders of ${target} include each other one way"
    VERBATIM)
  add_custom_target(${target}_folders DEPENDS ${stamp})
  add_dependencies(${target} ${target}_folders)
endfunction()

# Links project libraries whole into an executable.
function(ql_link_whole target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

# One GoogleTest binary per folder of tests/. LABELS threaded marks binaries
# that run again under ThreadSanitizer.
function(ql_test_folder name)
  cmake_parse_arguments(ARG "THREADED" "DIR" "LIBS;EXTRA" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(NOT srcs)
    message(FATAL_ERROR "test binary ${name}: no .cpp files in ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}")
  endif()
  foreach(lib ${ARG_LIBS})
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "test binary ${name}: library ${lib} is not a target")
    endif()
  endforeach()
  # EXTRA: sources shared with another test folder (stand-ins of higher layers).
  add_executable(${name} ${srcs} ${ARG_EXTRA})
  target_compile_options(${name} PRIVATE ${QL_WARNINGS} ${QL_FLOAT})
  ql_link_whole(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE QL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QL_CONTENT_DIR="${QL_CONTENT_DIR}")
  set(label unit)
  if(ARG_THREADED)
    set(label threaded)
    add_dependencies(threaded_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label})
endfunction()
