# Test programs are compiled with -O1 in optimised builds. A test source
# spends most of its compile time optimising GoogleTest's expansions, which
# -O2 does a fifth slower than -O1 for code that runs once; the code under
# test (the libraries and programs the tests link and start) keeps the
# build's own level. And each is built with the stand-in sound system that
# its entries find first (SONVIA_TEST_ENVIRONMENT), whichever target is
# built: a test program built alone would otherwise find the machine's.
# sonvia_set_up_test_programs(dir), called once every target is made, does
# both for each program made in dir and below it that links GoogleTest.
function(sonvia_set_up_test_programs dir)
  sonvia_targets_named("." ${dir} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    _sonvia_link_closure(${target} closure)
    if(closure MATCHES "(^|;)GTest::")
      target_compile_options(${target} PRIVATE
        $<$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>:-O1>)
      if(TARGET sonvia_test_sound_system)
        add_dependencies(${target} sonvia_test_sound_system)
      endif()
    endif()
  endforeach()
endfunction()
