# Run at build time (cmake -P): the C++ runtime symbols the window module
# takes from kelpo, which links that runtime statically. Writes a linker
# script that pulls them out of the static archives (EXTERN) and the list
# kelpo exports them with (--dynamic-list).
#   -DNM=... -DMODULE=kelpo-window.so -DARCHIVES=libstdc++.a -DSCRIPT=out.ld -DLIST=out.list
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
  OUTPUT_VARIABLE undefined COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${NM} -g --defined-only --format=posix ${ARCHIVES}
  OUTPUT_VARIABLE defined ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)

string(REGEX MATCHALL "[^\n]+" defined_lines "${defined}")
set(runtime "")
foreach(line IN LISTS defined_lines)
  if(line MATCHES "^([^ ]+) [TtWwVuDdRrBbi] ")
    list(APPEND runtime "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES runtime)

string(REGEX MATCHALL "[^\n]+" undefined_lines "${undefined}")
set(imports "")
foreach(line IN LISTS undefined_lines)
  if(line MATCHES "^([^ @]+)")
    set(name "${CMAKE_MATCH_1}")
    list(FIND runtime "${name}" at)
    if(at GREATER -1)
      list(APPEND imports "${name}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES imports)
list(SORT imports)

set(script "")
set(exports "{\n")
foreach(name IN LISTS imports)
  string(APPEND script "EXTERN(${name})\n")
  string(APPEND exports "  ${name};\n")
endforeach()
string(APPEND exports "};\n")
file(WRITE ${SCRIPT} "${script}")
file(WRITE ${LIST} "${exports}")
