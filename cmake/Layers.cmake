# The layers of the program, one static library each. A library sees its own folders and those of the
# libraries it builds on, through a folder of links made here, and nothing else: an include that points
# up a layer does not compile.
#
#   qb_layer(NAME FOLDERS dir... [DEPENDS layer...] [LINK target...])
function(qb_layer name)
  cmake_parse_arguments(L "" "" "FOLDERS;DEPENDS;LINK" ${ARGN})
  set(sources)
  foreach(folder ${L_FOLDERS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  add_library(${name} STATIC ${sources})

  set(visible ${L_FOLDERS})
  foreach(dep ${L_DEPENDS})
    get_property(below GLOBAL PROPERTY QB_LAYER_FOLDERS_${dep})
    list(APPEND visible ${below})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY QB_LAYER_FOLDERS_${name} ${visible})

  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(folder ${visible})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${view})
  target_link_libraries(${name} PUBLIC ${L_DEPENDS} ${L_LINK})
endfunction()
