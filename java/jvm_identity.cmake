# Writes what the JVM's class archive was made against into STAMP, and
# rewrites it only when that changed, so that the archive's rule, which
# depends on STAMP, reruns exactly then. Run on every build.
#   FILES  the JVM's library and its module image, ';'-separated
#   STAMP  the file to write
# A JDK update may install a library with an older modification time than
# the archive, and the program compares the archive with the library's
# change time (ctime), which make-style dependencies never look at; so the
# change time, modification time, size and inode of each file are recorded.
set(identity "")
foreach(file IN LISTS FILES)
  execute_process(COMMAND stat -L -c "%n %Z %Y %s %i" ${file}
    OUTPUT_VARIABLE line RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    set(line "${file} missing")
  endif()
  string(APPEND identity "${line}\n")
endforeach()
if(EXISTS "${STAMP}")
  file(READ "${STAMP}" old)
  if(old STREQUAL identity)
    return()
  endif()
endif()
file(WRITE "${STAMP}" "${identity}")
