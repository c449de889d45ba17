# Build helpers shared by the subsystem folders. Sources are found by globbing, so a new file joins
# the build without editing any CMakeLists.

# Sources of a folder: every .cpp/.c below it, except program entries (*_main.cpp) and sub-folders
# that build a target of their own (they hold a CMakeLists.txt).
function(engine_collect_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  set(result "")
  foreach(src IN LISTS all)
    if(src MATCHES "_main\\.cpp$")
      continue()
    endif()
    set(skip FALSE)
    foreach(list IN LISTS own_lists)
      get_filename_component(sub ${list} DIRECTORY)
      string(FIND "${src}" "${sub}/" pos)
      if(pos EQUAL 0)
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND result ${src})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# engine_library(NAME [DEPS external targets...]): a static library of the current folder. Links
# between our own libraries are resolved by the engine_all group, since subsystems call each other.
function(engine_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  engine_collect_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  # Most of a file's compile time goes to parsing the standard library: the common headers are
  # parsed once, into a precompiled header that a small library of its own makes and every library
  # uses (one file of about 90 MB, where one per library filled CI's disk). ccache caches no file
  # built with one (unless configured for it), so a build through a compiler launcher goes without.
  if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
    if(NOT TARGET engine_pch)
      add_library(engine_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
      target_precompile_headers(engine_pch PRIVATE <algorithm> <cstring> <functional> <map> <memory> <string>
                                <string_view> <vector> <boost/unordered_map.hpp>)
    endif()
    target_precompile_headers(${name} REUSE_FROM engine_pch)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads ${CMAKE_DL_LIBS})
  set_property(GLOBAL APPEND PROPERTY ENGINE_LIBRARIES ${name})
endfunction()

# engine_plugin(NAME [DEPS ...]): a shared library built as plugin/NAME.so in the program folder.
function(engine_plugin name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  engine_collect_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(plugin_${name} SHARED ${sources})
  set_target_properties(plugin_${name} PROPERTIES OUTPUT_NAME ${name} PREFIX ""
                        LIBRARY_OUTPUT_DIRECTORY ${ENGINE_PLUGIN_DIR})
  target_include_directories(plugin_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(plugin_${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY ENGINE_PLUGINS plugin_${name})
endfunction()

# engine_tool(NAME): a command-line program from the current folder's sources, linked with the engine.
function(engine_tool name)
  engine_collect_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB mains CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_main.cpp)
  add_executable(${name} ${sources} ${mains})
  target_link_libraries(${name} PRIVATE engine_all)
endfunction()
