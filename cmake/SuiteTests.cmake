# How many of ctest's slots a test takes: tools/test.sh gives ctest two slots per processor. A suite
# that plays a program at a player's pace (the player tests, script_runtime/PlayerRun) spends most of
# its time waiting on the program's own clock and uses about half a core, so it takes one slot and
# two of them run on a core; every other test keeps a core to itself.
function(engine_test_slots folder suite out)
  if(folder STREQUAL "player" OR suite MATCHES "(^|/)Player")
    set(${out} 1 PARENT_SCOPE)
  else()
    set(${out} 2 PARENT_SCOPE)
  endif()
endfunction()

# Registers one ctest test per GoogleTest suite of a test program, listed when ctest starts (so a
# rebuilt program is listed afresh). One process per suite instead of one per case: starting a
# program that opens a window and a software GL context costs more than most cases, many times so
# under the sanitizers, and the cases of a suite share their fixture anyway.
function(engine_add_suite_tests folder program workdir skip)
  if(NOT EXISTS "${program}")
    # Not built: a test that fails to start says so, instead of a green run that ran nothing.
    add_test("${folder}/NOT_BUILT" "${program}")
    return()
  endif()
  execute_process(COMMAND "${program}" --gtest_list_tests WORKING_DIRECTORY "${workdir}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    add_test("${folder}/LISTING" "${program}" --gtest_list_tests)
    set_tests_properties("${folder}/LISTING" PROPERTIES WORKING_DIRECTORY "${workdir}" LABELS "${folder}")
    return()
  endif()
  # A player suite plays the demo at a player's pace, reading the screen back again and again: on a
  # busy machine it takes many times its usual minute or two, which the default limit (and
  # tools/test.sh's --timeout) would cut short.
  set(properties WORKING_DIRECTORY "${workdir}" LABELS "${folder}")
  if(folder STREQUAL "player")
    list(APPEND properties TIMEOUT 1800)
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Suite lines start in the first column and end in a dot (typed suites add "  # TypeParam").
    if(line MATCHES "^([^ #]+)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT skip STREQUAL "" AND suite MATCHES "${skip}")
        continue()
      endif()
      add_test("${folder}/${suite}" "${program}" "--gtest_filter=${suite}.*")
      engine_test_slots("${folder}" "${suite}" slots)
      set_tests_properties("${folder}/${suite}" PROPERTIES ${properties} PROCESSORS ${slots})
    endif()
  endforeach()
endfunction()
