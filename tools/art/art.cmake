# Included from gameengine/CMakeLists.txt after the gameengine target exists.
#
# Fonts: a Latin and a CJK font from Debian packages, found when configuring
# and compiled into the engine as paths.
find_file(QL_FONT_LATIN DejaVuSans.ttf
  PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)
find_file(QL_FONT_CJK wqy-microhei.ttc
  PATHS /usr/share/fonts/truetype/wqy NO_DEFAULT_PATH)
if(NOT QL_FONT_LATIN OR NOT QL_FONT_CJK)
  message(FATAL_ERROR "fonts not found: install fonts-dejavu-core and fonts-wqy-microhei "
                      "(tools/setup/ensure-deps.sh)")
endif()
target_compile_definitions(gameengine PRIVATE
  QL_FONT_LATIN="${QL_FONT_LATIN}" QL_FONT_CJK="${QL_FONT_CJK}")

# Art: every content/art/X.svg becomes content/Resources/Textures/X.png (the
# sprite "Textures/X"), and every content/art/X.sprite.xml is copied beside it.
# The outputs are ignored by git. Several build folders may share one source
# tree, so each writes a private temporary file and renames it into place.
find_program(QL_RSVG_CONVERT rsvg-convert REQUIRED)
set(ql_art_src ${CMAKE_SOURCE_DIR}/content/art)
set(ql_art_out ${CMAKE_SOURCE_DIR}/content/Resources/Textures)
string(MD5 ql_art_tag "${CMAKE_BINARY_DIR}")
file(GLOB_RECURSE ql_art_svgs CONFIGURE_DEPENDS ${ql_art_src}/*.svg)
file(GLOB_RECURSE ql_art_meta CONFIGURE_DEPENDS ${ql_art_src}/*.sprite.xml)
set(ql_art_outputs)
foreach(svg ${ql_art_svgs})
  file(RELATIVE_PATH rel ${ql_art_src} ${svg})
  string(REGEX REPLACE "\\.svg$" ".png" rel ${rel})
  set(png ${ql_art_out}/${rel})
  get_filename_component(dir ${png} DIRECTORY)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${QL_RSVG_CONVERT} --format=png -o ${png}.${ql_art_tag}.tmp ${svg}
    COMMAND ${CMAKE_COMMAND} -E rename ${png}.${ql_art_tag}.tmp ${png}
    DEPENDS ${svg}
    COMMENT "art: ${rel}"
    VERBATIM)
  list(APPEND ql_art_outputs ${png})
endforeach()
foreach(meta ${ql_art_meta})
  file(RELATIVE_PATH rel ${ql_art_src} ${meta})
  set(out ${ql_art_out}/${rel})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${meta} ${out}
    DEPENDS ${meta}
    COMMENT "art: ${rel}"
    VERBATIM)
  list(APPEND ql_art_outputs ${out})
endforeach()
add_custom_target(art ALL DEPENDS ${ql_art_outputs})
add_dependencies(gameengine art)
