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

# The build's content folder, QL_CONTENT_DIR (cmake/Project.cmake), is what
# the program and the tests read. The authored content appears in it as
# symbolic links into content/, and the art made below fills its
# Resources/Textures. Nothing is written into the source tree, so build
# folders of one checkout never race over a file and a clean clone stays
# clean when built.
#
# Links each entry of `src` (but hidden ones and the names given after it)
# into `dst`, and removes links whose entry is gone. The globs are checked
# again at every build, so an entry added to content/ shows up without a
# manual reconfigure.
function(ql_link_entries src dst)
  file(MAKE_DIRECTORY ${dst})
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${src}/*)
  set(names)
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(name MATCHES "^\\." OR name IN_LIST ARGN)
      continue()
    endif()
    list(APPEND names ${name})
    set(link ${dst}/${name})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} target)
      if(target STREQUAL entry)
        continue()
      endif()
      file(REMOVE ${link})
    elseif(EXISTS ${link})
      message(FATAL_ERROR "${link} is in the way of a link to ${entry}")
    endif()
    file(CREATE_LINK ${entry} ${link} SYMBOLIC)
  endforeach()
  file(GLOB present LIST_DIRECTORIES true ${dst}/*)
  foreach(path ${present})
    get_filename_component(name ${path} NAME)
    if(IS_SYMLINK ${path} AND NOT name IN_LIST names)
      file(REMOVE ${path})
    endif()
  endforeach()
endfunction()

set(ql_content_src ${CMAKE_SOURCE_DIR}/content)
# content/art holds the sources of what the build makes; Textures is made.
ql_link_entries(${ql_content_src} ${QL_CONTENT_DIR} Resources art)
ql_link_entries(${ql_content_src}/Resources ${QL_CONTENT_DIR}/Resources Textures)

# Art: every content/art/X.svg becomes Resources/Textures/X.png of the build's
# content folder (the sprite "Textures/X"), and every content/art/X.sprite.xml
# is copied beside it. A picture is rendered to a temporary file and renamed
# into place, so an interrupted build leaves no half-written picture that
# looks up to date.
find_program(QL_RSVG_CONVERT rsvg-convert REQUIRED)
set(ql_art_src ${ql_content_src}/art)
set(ql_art_out ${QL_CONTENT_DIR}/Resources/Textures)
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
    COMMAND ${QL_RSVG_CONVERT} --format=png -o ${png}.tmp ${svg}
    COMMAND ${CMAKE_COMMAND} -E rename ${png}.tmp ${png}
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
