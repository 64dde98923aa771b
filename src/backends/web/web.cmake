# The browser version: the game's libraries, the web backend and the page,
# built with emscripten into build-web/site, a folder of static files.
# No SDL and no libpng here: the page draws into a canvas and the browser
# writes the PNGs. The data comes from a native build's run directory.
set(KELPO_WEB_DATA "" CACHE PATH "The run directory of a native build (its tiles, palettes, ind, icons)")
if(NOT IS_DIRECTORY "${KELPO_WEB_DATA}/tiles")
  message(FATAL_ERROR "KELPO_WEB_DATA must name a native build's run directory (no tiles in '${KELPO_WEB_DATA}')")
endif()
set(KELPO_SITE_DIR ${CMAKE_BINARY_DIR}/site)
find_program(KELPO_NODE NAMES node nodejs REQUIRED)
find_program(KELPO_WASM_DIS wasm-dis REQUIRED)
find_program(KELPO_WASM_OPT wasm-opt REQUIRED)
# Of the LLVM emscripten compiles with (Debian's: 14).
find_program(KELPO_LLVM_DIS NAMES llvm-dis-14 llvm-dis REQUIRED)

# The game ends runs and reports errors by throwing. The page is fetched
# over slow networks: size counts for more than speed.
add_compile_options(-fexceptions -Oz -flto)
add_link_options(-fexceptions -Oz -flto)

add_subdirectory(src/platform)
add_subdirectory(src/script)
add_subdirectory(src/gfx)
add_subdirectory(src/stage)
add_subdirectory(src/hero)
add_subdirectory(src/game)

set(web_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(kelpo_web OBJECT
  ${web_dir}/main_web.cpp
  ${web_dir}/backend_web.cpp
  ${web_dir}/canvas_picture.cpp
  ${web_dir}/console.cpp
  ${web_dir}/data_pack.cpp
  ${PROJECT_SOURCE_DIR}/src/host/digest.cpp
  ${PROJECT_SOURCE_DIR}/src/host/progress.cpp
)
target_link_libraries(kelpo_web PUBLIC kelpo_game kelpo_script kelpo_platform)

# The game's files in one pack that the page fetches beside the module and
# hands to the program as bytes: no file system in the module.
set(data_dirs tiles palettes ind)
set(data_files)
foreach(dir IN LISTS data_dirs)
  file(GLOB files CONFIGURE_DEPENDS ${KELPO_WEB_DATA}/${dir}/*)
  list(APPEND data_files ${files})
endforeach()
add_custom_command(OUTPUT ${KELPO_SITE_DIR}/kelpo.data
  COMMAND ${KELPO_NODE} ${PROJECT_SOURCE_DIR}/tools/web/pack.mjs ${KELPO_SITE_DIR}/kelpo.data ${KELPO_WEB_DATA} ${data_dirs}
  DEPENDS ${data_files} ${PROJECT_SOURCE_DIR}/tools/web/pack.mjs ${web_dir}/data_pack.h
  VERBATIM)
add_custom_target(kelpo_data_pack DEPENDS ${KELPO_SITE_DIR}/kelpo.data)

set(web_link_options
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sMALLOC=emmalloc
  -sTEXTDECODER=2
  -sDYNAMIC_EXECUTION=0
  -sFILESYSTEM=0
  -sINCOMING_MODULE_JS_API=print,printErr,onAbort,preRun,instantiateWasm
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8,addRunDependency,removeRunDependency
)

# The waits give the browser its turn, the program resumes where it was
# (Asyncify). Only the functions that can be on the stack while the program
# rests need its bookkeeping: a first link, with names, tells which.
add_executable(kelpo_calls $<TARGET_OBJECTS:kelpo_web>)
target_link_libraries(kelpo_calls PRIVATE kelpo_web)
set_target_properties(kelpo_calls PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/calls SUFFIX .js)
target_link_options(kelpo_calls PRIVATE ${web_link_options} --profiling-funcs -Wl,--save-temps)
set(waits ${CMAKE_BINARY_DIR}/calls/waits.txt)
add_custom_command(OUTPUT ${waits}
  COMMAND ${KELPO_WASM_DIS} ${CMAKE_BINARY_DIR}/calls/kelpo_calls.wasm -o ${CMAKE_BINARY_DIR}/calls/kelpo_calls.wat
  COMMAND ${KELPO_NODE} ${PROJECT_SOURCE_DIR}/tools/web/waits.mjs ${CMAKE_BINARY_DIR}/calls/kelpo_calls.wat ${waits}
          rest_ms "kelpo::WebBackend::idle_until("
  DEPENDS kelpo_calls ${PROJECT_SOURCE_DIR}/tools/web/waits.mjs
  VERBATIM)
add_custom_target(kelpo_waits DEPENDS ${waits})

# Only the functions that catch exceptions keep the exception glue around
# their calls: the same first link, its IR after link-time inlining, tells
# which (see catches.mjs).
set(catches ${CMAKE_BINARY_DIR}/calls/catches.txt)
add_custom_command(OUTPUT ${catches}
  COMMAND ${KELPO_LLVM_DIS} ${CMAKE_BINARY_DIR}/calls/kelpo_calls.wasm.0.5.precodegen.bc
          -o ${CMAKE_BINARY_DIR}/calls/kelpo_calls.ll
  COMMAND ${KELPO_NODE} ${PROJECT_SOURCE_DIR}/tools/web/catches.mjs ${CMAKE_BINARY_DIR}/calls/kelpo_calls.ll ${catches}
  DEPENDS kelpo_calls ${PROJECT_SOURCE_DIR}/tools/web/catches.mjs
  VERBATIM)
add_custom_target(kelpo_catches DEPENDS ${catches})

add_executable(kelpo $<TARGET_OBJECTS:kelpo_web>)
target_link_libraries(kelpo PRIVATE kelpo_web)
set_target_properties(kelpo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELPO_SITE_DIR} SUFFIX .js)
add_dependencies(kelpo kelpo_waits kelpo_catches kelpo_data_pack)
set_property(TARGET kelpo APPEND PROPERTY LINK_DEPENDS ${waits} ${catches})
target_link_options(kelpo PRIVATE
  ${web_link_options}
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=rest_ms
  -sASYNCIFY_STACK_SIZE=65536
  "SHELL:-sASYNCIFY_ONLY=@${waits}"
  "SHELL:-sEXCEPTION_CATCHING_ALLOWED=@${catches}"
)
# emscripten optimizes the module once after Asyncify; until nothing more
# comes off, it is a few KB smaller. It leaves its runtime's names as they
# are: terser shortens them.
add_custom_command(TARGET kelpo POST_BUILD
  COMMAND ${KELPO_WASM_OPT} --mvp-features --enable-mutable-globals -Oz --converge
          ${KELPO_SITE_DIR}/kelpo.wasm -o ${KELPO_SITE_DIR}/kelpo.wasm
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${KELPO_NODE} ${PROJECT_SOURCE_DIR}/tools/web/minify.mjs ${KELPO_SITE_DIR}/kelpo.js
  VERBATIM)

# The stage editor's module: the game's reader and moves and kelpo-stage's
# checker, solver and drawing on the file being edited, for the editor page
# and its worker. No waits, so no Asyncify; the tiles, the palette and the
# shipped stage file (the editor's first view).
# Its time goes to the solver's searches, each change waits for one: built
# for speed (twice as fast as for size), from sources of its own, so that
# the game's module keeps its size.
set(editor_sources)
foreach(lib IN ITEMS kelpo_platform kelpo_gfx kelpo_stage kelpo_hero kelpo_game)
  get_target_property(lib_dir ${lib} SOURCE_DIR)
  get_target_property(lib_sources ${lib} SOURCES)
  foreach(source IN LISTS lib_sources)
    list(APPEND editor_sources ${lib_dir}/${source})
  endforeach()
endforeach()
file(GLOB stage_tool_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/stage/*.cpp)
add_library(kelpo_stage_tools_web STATIC ${editor_sources} ${stage_tool_sources})
target_include_directories(kelpo_stage_tools_web PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools)
target_compile_options(kelpo_stage_tools_web PRIVATE -O2)
set(editor_data_files)
set(editor_preload)
foreach(dir IN ITEMS tiles palettes ind)
  file(GLOB files CONFIGURE_DEPENDS ${KELPO_WEB_DATA}/${dir}/*)
  list(APPEND editor_data_files ${files})
  list(APPEND editor_preload "SHELL:--preload-file ${KELPO_WEB_DATA}/${dir}@/kelpo/${dir}")
endforeach()
add_executable(kelpo-editor ${PROJECT_SOURCE_DIR}/tools/web/editor_module.cpp)
target_link_libraries(kelpo-editor PRIVATE kelpo_stage_tools_web)
target_compile_options(kelpo-editor PRIVATE -O2)
set_target_properties(kelpo-editor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELPO_SITE_DIR} SUFFIX .js)
set_property(TARGET kelpo-editor APPEND PROPERTY LINK_DEPENDS ${editor_data_files})
target_link_options(kelpo-editor PRIVATE
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web,worker
  -sMODULARIZE
  -sEXPORT_NAME=KelpoEditor
  -O2
  -flto
  -sDYNAMIC_EXECUTION=0
  -sEXPORTED_FUNCTIONS=_malloc,_free,_kelpo_editor_file,_kelpo_editor_check,_kelpo_editor_layout,_kelpo_editor_shipped,_kelpo_editor_render,_kelpo_editor_tiles
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8
  ${editor_preload}
)
add_custom_command(TARGET kelpo-editor POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${KELPO_NODE} ${PROJECT_SOURCE_DIR}/tools/web/minify.mjs ${KELPO_SITE_DIR}/kelpo-editor.js KelpoEditor
  VERBATIM)

# The pages, their scripts, the manifest and the service worker, beside the
# modules: whatever page/ holds.
file(GLOB page_files CONFIGURE_DEPENDS RELATIVE ${web_dir}/page ${web_dir}/page/*)
foreach(name IN LISTS page_files)
  configure_file(${web_dir}/page/${name} ${CMAKE_BINARY_DIR}/page/${name} COPYONLY)
endforeach()
# Then the icons, the service worker's list of the site's files, and each
# file compressed beside it, as static hosts serve them: made from what the
# folder holds, so that every page added to the site is in them.
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${KELPO_NODE} ${PROJECT_SOURCE_DIR}/tools/web/site.mjs ${KELPO_SITE_DIR} ${CMAKE_BINARY_DIR}/page
          ${KELPO_WEB_DATA}/icons
  DEPENDS kelpo kelpo-editor ${PROJECT_SOURCE_DIR}/tools/web/site.mjs
  VERBATIM)
