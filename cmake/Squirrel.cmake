# The Squirrel 3.1 library as a static library `squirrel3`, built from the source that
# tools/fetch_squirrel.sh extracts into the machine's cache (nothing of it lives in the repository).
# The build works on a copy in the build folder with our patches applied.

set(ENGINE_SQUIRREL_DIR "" CACHE PATH "Extracted Squirrel source (printed by tools/fetch_squirrel.sh)")
if(NOT ENGINE_SQUIRREL_DIR)
  if(DEFINED ENV{ENGINE_DEPS_CACHE})
    set(deps_cache "$ENV{ENGINE_DEPS_CACHE}")
  else()
    set(deps_cache "$ENV{HOME}/.cache/engine-deps")
  endif()
  set(ENGINE_SQUIRREL_DIR "${deps_cache}/squirrel-supertux-0.6.3" CACHE PATH
      "Extracted Squirrel source (printed by tools/fetch_squirrel.sh)" FORCE)
endif()
# A configure without tools/setup.sh before it fetches the source itself (once per machine).
if(NOT EXISTS "${ENGINE_SQUIRREL_DIR}/include/squirrel.h")
  message(STATUS "No Squirrel source in ${ENGINE_SQUIRREL_DIR}: running tools/fetch_squirrel.sh")
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/tools/fetch_squirrel.sh RESULT_VARIABLE fetch_result
                  OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(fetch_result EQUAL 0 AND EXISTS "${fetched}/include/squirrel.h")
    set(ENGINE_SQUIRREL_DIR "${fetched}" CACHE PATH "Extracted Squirrel source (printed by tools/fetch_squirrel.sh)"
        FORCE)
  else()
    message(FATAL_ERROR "The Squirrel source could not be fetched: run tools/fetch_squirrel.sh (tools/setup.sh "
                        "does) and pass the folder it prints as -DENGINE_SQUIRREL_DIR.")
  endif()
endif()

# Our changes, in this order: Shift-JIS in the lexer's string literals, the interruption that stops
# a script's loop when the program is asked to end, and the bound on the call depth that ends an
# endless recursion with "stack overflow".
set(squirrel_patches ${CMAKE_SOURCE_DIR}/cmake/squirrel_sjis_lexer.patch ${CMAKE_SOURCE_DIR}/cmake/squirrel_interrupt.patch
                     ${CMAKE_SOURCE_DIR}/cmake/squirrel_call_depth.patch)
set(squirrel_copy ${CMAKE_BINARY_DIR}/third_party/squirrel)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${squirrel_patches})

# A fresh patched copy whenever the source folder or a patch changes.
set(copy_stamp "${ENGINE_SQUIRREL_DIR}")
foreach(patch IN LISTS squirrel_patches)
  file(SHA256 ${patch} patch_hash)
  string(APPEND copy_stamp " ${patch_hash}")
endforeach()
set(stamp_file ${squirrel_copy}/.patched)
set(old_stamp "")
if(EXISTS ${stamp_file})
  file(READ ${stamp_file} old_stamp)
endif()
if(NOT old_stamp STREQUAL copy_stamp)
  find_program(PATCH_EXECUTABLE patch REQUIRED)
  file(REMOVE_RECURSE ${squirrel_copy})
  file(COPY ${ENGINE_SQUIRREL_DIR}/include ${ENGINE_SQUIRREL_DIR}/squirrel ${ENGINE_SQUIRREL_DIR}/sqstdlib
       ${ENGINE_SQUIRREL_DIR}/COPYRIGHT DESTINATION ${squirrel_copy})
  foreach(patch IN LISTS squirrel_patches)
    execute_process(COMMAND ${PATCH_EXECUTABLE} -p1 --forward --batch -i ${patch}
                    WORKING_DIRECTORY ${squirrel_copy} RESULT_VARIABLE patch_result OUTPUT_VARIABLE patch_output
                    ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
      message(FATAL_ERROR "The Squirrel patch ${patch} does not apply:\n${patch_output}")
    endif()
  endforeach()
  file(WRITE ${stamp_file} "${copy_stamp}")
endif()

file(GLOB squirrel_sources ${squirrel_copy}/squirrel/*.cpp ${squirrel_copy}/sqstdlib/*.cpp)
add_library(squirrel3 STATIC ${squirrel_sources})
# _SQ64: 64-bit integers on x86-64 (floats stay 32-bit), and every user must agree on it.
target_compile_definitions(squirrel3 PUBLIC _SQ64)
target_include_directories(squirrel3 SYSTEM PUBLIC ${squirrel_copy}/include)
target_include_directories(squirrel3 PRIVATE ${squirrel_copy}/squirrel)
# Third-party code: its warnings are not ours to fix.
target_compile_options(squirrel3 PRIVATE -w -fno-strict-aliasing)

# Plug-ins call the Squirrel API of the program that loads them, so a program that loads plug-ins
# keeps every Squirrel function, not only those the engine calls itself.
function(engine_keep_squirrel target)
  add_dependencies(${target} squirrel3)
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:squirrel3>"
                      "LINKER:--no-whole-archive")
endfunction()
