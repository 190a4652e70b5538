# One library per game layer, built from the .cpp files in src/<Layer>/. Headers are included by
# file name; a layer sees only its own folder and those of the layers below it.
# plovenda_layer(Name Below [EXCLUDE subfolder]) — the excluded subfolder is its own target.
function(plovenda_layer name below)
  cmake_parse_arguments(L "" "EXCLUDE" "" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  if(L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/src/${name}/${L_EXCLUDE}/")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src/${name})
    target_link_libraries(${name} PUBLIC ${below})
  else()
    # Nothing built yet: an interface target still carries the include path and the layer order.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src/${name})
    target_link_libraries(${name} INTERFACE ${below})
  endif()
endfunction()
