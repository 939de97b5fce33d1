# Precompiled headers. A test source spends a third of its compile time
# reading GoogleTest and the standard library, a window's source most of its
# time reading wxWidgets. sonvia_precompile_headers(dir), called once every
# target is made, gives each C++ target made in dir and below it that links
# GoogleTest or wx's GUI a precompiled header of those headers and the
# standard library's common ones. Other targets get none: reading a
# precompiled header costs more than such a source's own headers.
#
# Compiling one costs several sources' time, so targets share them: one per
# kind of target, made by a target of its own ("sonvia_pch_N") that compiles
# nothing else and links none of the project's libraries. A kind is a
# program or a library (-fPIE or -fPIC), what it links (GoogleTest, wx's GUI)
# and the definitions and options that system headers can see; the
# project's own macros, warnings, optimisation and debugging levels do not
# tell kinds apart, as GCC does not check them. GCC checks the rest
# (-Winvalid-pch warns) and reads the headers instead where a precompiled
# header does not fit. A kind of fewer than four sources gets none.
#
# GCC only: clang refuses a precompiled header made with other definitions
# instead of reading the headers, so the clang tree (the fuzzers) has none.
# Not with a compiler cache either: a precompiled header names the tree it
# was made in, so work trees would no longer share the cache's objects.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_sonvia_precompile_default ON)
else()
  set(_sonvia_precompile_default OFF)
endif()
option(SONVIA_PRECOMPILE "Precompile GoogleTest's, wx's and the standard library's headers (GCC, no compiler cache)"
  ${_sonvia_precompile_default})

set(SONVIA_PRECOMPILED_STD
  <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread>
  <vector>)

# Appends the values of property of each target in targets to the list out.
function(_sonvia_append_properties out property)
  set(values ${${out}})
  foreach(item ${ARGN})
    if(TARGET "${item}")
      get_target_property(more "${item}" ${property})
      if(more)
        list(APPEND values ${more})
      endif()
    endif()
  endforeach()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

function(sonvia_precompile_headers dir)
  if(NOT SONVIA_PRECOMPILE)
    return()
  endif()
  sonvia_targets_named("." ${dir} targets)
  # A holder compiles its precompiled header beside one source of its own.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/sonvia_pch.cpp
    CONTENT "// The source of a precompiled header's own target.\n")
  set(keys "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(NOT sources)
      continue()
    endif()
    _sonvia_link_closure(${target} closure)

    # What the target's sources see: its own definitions and options, its
    # folder's, and those of everything it links.
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_directory_property(definitions DIRECTORY ${source_dir} COMPILE_DEFINITIONS)
    get_directory_property(options DIRECTORY ${source_dir} COMPILE_OPTIONS)
    _sonvia_append_properties(definitions COMPILE_DEFINITIONS ${target})
    _sonvia_append_properties(options COMPILE_OPTIONS ${target})
    _sonvia_append_properties(definitions INTERFACE_COMPILE_DEFINITIONS ${closure})
    _sonvia_append_properties(options INTERFACE_COMPILE_OPTIONS ${closure})
    list(TRANSFORM definitions REPLACE "^-D" "")
    list(FILTER definitions INCLUDE REGEX "^(_|wx|WX|GTEST|NDEBUG)")
    list(FILTER options EXCLUDE REGEX "(^|:)-[WOg]")
    list(REMOVE_DUPLICATES definitions)
    list(REMOVE_DUPLICATES options)
    list(SORT definitions)
    list(SORT options)

    set(headers ${SONVIA_PRECOMPILED_STD})
    set(kind "")
    if(closure MATCHES "(^|;)GTest::")
      list(APPEND headers <gtest/gtest.h>)
      string(APPEND kind "gtest")
    endif()
    if(closure MATCHES "wx_gtk[0-9a-z]*_core" AND NOT "wxUSE_GUI=0" IN_LIST definitions)
      list(APPEND headers <wx/wx.h>)
      string(APPEND kind "wx")
    endif()
    if(kind STREQUAL "")
      continue()
    endif()
    get_target_property(position_independent ${target} POSITION_INDEPENDENT_CODE)
    if(NOT position_independent)
      set(code "")
    elseif(type STREQUAL "EXECUTABLE")
      set(code -fPIE)
    else()
      set(code -fPIC)
    endif()
    string(MD5 key "${kind};${code};${definitions};${options}")
    get_property(known GLOBAL PROPERTY _sonvia_pch_${key}_targets SET)
    if(NOT known)
      list(APPEND keys ${key})
      set_property(GLOBAL PROPERTY _sonvia_pch_${key}_sources 0)
      # What its holder is made of, from the first target of the kind.
      set(include_dirs "")
      _sonvia_append_properties(include_dirs INCLUDE_DIRECTORIES ${target})
      _sonvia_append_properties(include_dirs INTERFACE_INCLUDE_DIRECTORIES ${closure})
      _sonvia_append_properties(include_dirs INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${closure})
      list(FILTER include_dirs EXCLUDE REGEX "^(${PROJECT_SOURCE_DIR}|${PROJECT_BINARY_DIR})")
      list(FILTER include_dirs EXCLUDE REGEX "^\\$<")
      # For C++ sources only; ">" would end the generator expression.
      list(TRANSFORM headers REPLACE ">$" "$<ANGLE-R>")
      list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
      list(TRANSFORM headers APPEND ">")
      set_property(GLOBAL PROPERTY _sonvia_pch_${key}_options ${code} ${options})
      set_property(GLOBAL PROPERTY _sonvia_pch_${key}_definitions ${definitions})
      set_property(GLOBAL PROPERTY _sonvia_pch_${key}_include_dirs ${include_dirs})
      set_property(GLOBAL PROPERTY _sonvia_pch_${key}_headers ${headers})
    endif()
    set_property(GLOBAL APPEND PROPERTY _sonvia_pch_${key}_targets ${target})
    get_property(count GLOBAL PROPERTY _sonvia_pch_${key}_sources)
    list(LENGTH sources more)
    math(EXPR count "${count} + ${more}")
    set_property(GLOBAL PROPERTY _sonvia_pch_${key}_sources ${count})
  endforeach()

  # One holder for each kind with enough sources to pay for its header.
  set(holders 0)
  foreach(key ${keys})
    get_property(count GLOBAL PROPERTY _sonvia_pch_${key}_sources)
    if(count LESS 4)
      continue()
    endif()
    math(EXPR holders "${holders} + 1")
    set(holder sonvia_pch_${holders})
    add_library(${holder} OBJECT ${PROJECT_BINARY_DIR}/sonvia_pch.cpp)
    set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    get_property(options GLOBAL PROPERTY _sonvia_pch_${key}_options)
    get_property(definitions GLOBAL PROPERTY _sonvia_pch_${key}_definitions)
    get_property(include_dirs GLOBAL PROPERTY _sonvia_pch_${key}_include_dirs)
    get_property(headers GLOBAL PROPERTY _sonvia_pch_${key}_headers)
    target_compile_options(${holder} PRIVATE ${options})
    target_compile_definitions(${holder} PRIVATE ${definitions})
    target_include_directories(${holder} SYSTEM PRIVATE ${include_dirs})
    target_precompile_headers(${holder} PRIVATE ${headers})
    get_property(members GLOBAL PROPERTY _sonvia_pch_${key}_targets)
    foreach(target ${members})
      target_precompile_headers(${target} REUSE_FROM ${holder})
    endforeach()
  endforeach()
endfunction()
