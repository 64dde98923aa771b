# The browser version: the game's libraries, the web backend and the page,
# built with emscripten into build-web/site, a folder of static files.
# No SDL and no libpng here: the page draws into a canvas and the browser
# writes the PNGs. The data comes from a native build's run directory.
set(KELPO_WEB_DATA "" CACHE PATH "The run directory of a native build (its tiles, palettes, ind)")
if(NOT IS_DIRECTORY "${KELPO_WEB_DATA}/tiles")
  message(FATAL_ERROR "KELPO_WEB_DATA must name a native build's run directory (no tiles in '${KELPO_WEB_DATA}')")
endif()
set(KELPO_SITE_DIR ${CMAKE_BINARY_DIR}/site)

# The game ends runs and reports errors by throwing.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_subdirectory(src/platform)
add_subdirectory(src/script)
add_subdirectory(src/gfx)
add_subdirectory(src/stage)
add_subdirectory(src/hero)
add_subdirectory(src/game)

set(web_dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(kelpo
  ${web_dir}/main_web.cpp
  ${web_dir}/backend_web.cpp
  ${PROJECT_SOURCE_DIR}/src/host/digest.cpp
  ${PROJECT_SOURCE_DIR}/src/host/progress.cpp
)
target_link_libraries(kelpo PRIVATE kelpo_game kelpo_script kelpo_platform)
set_target_properties(kelpo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELPO_SITE_DIR} SUFFIX .js)

set(data_dirs tiles palettes ind)
set(data_files)
set(preload)
foreach(dir IN LISTS data_dirs)
  file(GLOB files CONFIGURE_DEPENDS ${KELPO_WEB_DATA}/${dir}/*)
  list(APPEND data_files ${files})
  list(APPEND preload "SHELL:--preload-file ${KELPO_WEB_DATA}/${dir}@/kelpo/${dir}")
endforeach()
set_property(TARGET kelpo APPEND PROPERTY LINK_DEPENDS ${data_files})

target_link_options(kelpo PRIVATE
  # The waits give the browser its turn, the program resumes where it was.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8
  ${preload}
)

# The page and its script, beside the module.
set(page_files index.html page.js progress.js)
foreach(name IN LISTS page_files)
  configure_file(${web_dir}/page/${name} ${KELPO_SITE_DIR}/${name} COPYONLY)
endforeach()
