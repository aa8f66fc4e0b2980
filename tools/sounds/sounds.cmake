# Included from game/CMakeLists.txt after the game target exists.
#
# Sounds: every recipe of content/sounds/recipes.txt becomes
# Resources/Audios/<path>.wav of the build's content folder (the clip
# "Audios/<path>"), made by tools/sounds/synth.sh with sox. Like the art,
# nothing is written into the source tree. A sound depends on the recipes
# file and the tool, so changing a recipe makes the sounds again.
find_program(QL_SOX sox REQUIRED)
set(ql_sound_recipes ${CMAKE_SOURCE_DIR}/content/sounds/recipes.txt)
set(ql_sound_tool ${CMAKE_SOURCE_DIR}/tools/sounds/synth.sh)
set(ql_sound_out ${QL_CONTENT_DIR}/Resources/Audios)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ql_sound_recipes})
file(STRINGS ${ql_sound_recipes} ql_sound_lines REGEX "^[^#].* [|] ")
set(ql_sound_outputs)
foreach(line IN LISTS ql_sound_lines)
  string(REGEX REPLACE " [|] .*$" "" path "${line}")
  string(STRIP "${path}" path)
  set(wav "${ql_sound_out}/${path}.wav")
  add_custom_command(OUTPUT "${wav}"
    COMMAND sh ${ql_sound_tool} ${ql_sound_recipes} "${path}" "${wav}"
    DEPENDS ${ql_sound_recipes} ${ql_sound_tool}
    COMMENT "sound: ${path}"
    VERBATIM)
  list(APPEND ql_sound_outputs "${wav}")
endforeach()
add_custom_target(sounds ALL DEPENDS ${ql_sound_outputs})
add_dependencies(game sounds)
