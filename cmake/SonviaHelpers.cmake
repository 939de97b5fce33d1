# Runs a test program that starts no X server itself under a private one, in
# a temporary folder of its own; both go with it however it ends:
# COMMAND ${SONVIA_WITH_XVFB} 1024x768x24 <program> [arguments...], and the
# program's target depends on sonvia_with_xvfb.
set(SONVIA_WITH_XVFB $<TARGET_FILE:sonvia_with_xvfb>)

# sonvia_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# One GoogleTest executable, registered with CTest test by test. The label
# "engine" marks the tests that the sanitizer builds run, and "player" those
# that the ThreadSanitizer build runs besides.
function(sonvia_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(_labels ${T_LABELS})
  if(NOT _labels)
    set(_labels unit)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${_labels}"
    ENVIRONMENT_MODIFICATION "${SONVIA_TEST_ENVIRONMENT}")
  # The sanitizer trees build these alone (the targets "engine_checks",
  # "engine_tests" and "player_tests").
  if("engine" IN_LIST _labels)
    set_property(GLOBAL APPEND PROPERTY SONVIA_ENGINE_TESTS ${T_NAME})
  endif()
  if("player" IN_LIST _labels)
    set_property(GLOBAL APPEND PROPERTY SONVIA_PLAYER_TESTS ${T_NAME})
  endif()
endfunction()

# sonvia_audio_path(target...): code that runs for every block of samples
# (the engine, the modules and their DSP, the decoding layer and its add-ons).
# Its loops are written to vectorise, which GCC's -O2 does only for loops that
# need no remainder: every optimised build compiles it as Release does, so the
# program built with the default RelWithDebInfo renders as fast as the
# benchmark's Release build.
function(sonvia_audio_path)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE
      $<$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>:-O3>)
  endforeach()
endfunction()

# sonvia_add_engine_module(name SOURCES ...): an engine module library, built
# into bin/Modules/ as lib<name>.so, linking the engine by SONAME.
function(sonvia_add_engine_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "lib" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${SONVIA_MODULES_DIR})
  target_link_libraries(${name} PRIVATE Drovik ${M_LIBS})
  sonvia_audio_path(${name})
  # Unique symbols would keep the library loaded after its last module is gone.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  install(TARGETS ${name} LIBRARY DESTINATION bin/Modules)
endfunction()

# sonvia_add_gui_test(NAME name SOURCES ... LIBS ... [TIMEOUT s] [MAIN] [REAL_SOUND] [PROPERTIES ...])
# A test binary that needs a display: it starts its own Xvfb (so parallel runs
# never share one); its CTest entries are labelled "gui" and get PROPERTIES
# (test properties: LABELS, RESOURCE_LOCK, ...) besides. With MAIN the binary
# tests the whole program and sonvia_program_test_main only starts the X
# server; each of its tests starts the program at least once, which on a busy
# machine takes up to a minute, so each is a CTest entry of its own
# ("name.Suite.Test"), and one that counts as two of CTest's parallel slots:
# the program, its web views' processes and the X server work at once.
# Otherwise sonvia_gui_test_main starts the toolkit and an event loop for
# in-process window tests, and the binary is one entry. TIMEOUT (300 s
# unless given) is for one entry. REAL_SOUND: the tests are about the
# machine's sound system and do not get the stand-in (labelled "real-sound", not "gui").
function(sonvia_add_gui_test)
  cmake_parse_arguments(T "MAIN;REAL_SOUND" "NAME;TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_REAL_SOUND)
    set(_sound LABELS real-sound)
  else()
    set(_sound LABELS gui ENVIRONMENT_MODIFICATION "${SONVIA_TEST_ENVIRONMENT}")
  endif()
  if(T_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} sonvia_program_test_main GTest::gtest Threads::Threads)
    gtest_discover_tests(${T_NAME} TEST_PREFIX "${T_NAME}." DISCOVERY_TIMEOUT 60
      PROPERTIES ${_sound} TIMEOUT ${T_TIMEOUT} PROCESSORS 2 ${T_PROPERTIES})
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} sonvia_gui_test_main GTest::gtest Threads::Threads)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ${_sound} TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
  endif()
endfunction()

# sonvia_targets_named(regex dir out): the targets made in dir and the
# folders below it whose names match regex.
function(sonvia_targets_named regex dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  list(FILTER found INCLUDE REGEX "${regex}")
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    sonvia_targets_named("${regex}" ${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every item the target links, directly or through the libraries it links.
function(_sonvia_link_closure target out)
  set(seen "")
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item STREQUAL "" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    if(TARGET "${item}")
      get_target_property(alias "${item}" ALIASED_TARGET)
      if(alias)
        list(APPEND queue ${alias})
      endif()
      get_target_property(more "${item}" INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND queue ${more})
      endif()
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()
