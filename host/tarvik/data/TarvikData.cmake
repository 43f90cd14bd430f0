# The rules that build the sample game's data (see CMakeLists.txt here). They
# expect the targets tarvik-content, kelvor-art, kelvor-sound, kelvor-con and
# kelvor-grp, and the variables TARVIK_SCRIPT_DIR (GAME.CON and DEFS.CON),
# TARVIK_LEVEL2 (the second level's map) and TARVIK_DATA (the folder made).
# The data-build test includes them with scripts of its own.
# Sanitized builds run the tools too; a leak report at their exit is no
# reason to fail the data build.
set(TOOL ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)
set(SRC ${CMAKE_CURRENT_BINARY_DIR}/sources)   # what the generator writes
set(OUT ${CMAKE_CURRENT_BINARY_DIR}/built)     # what the tools make
set(SCRIPTS ${TARVIK_SCRIPT_DIR}/GAME.CON ${TARVIK_SCRIPT_DIR}/DEFS.CON)

set(tiles)
foreach(tile RANGE 0 15)
  string(LENGTH "${tile}" digits)
  if(digits EQUAL 1)
    set(tile "0${tile}")
  endif()
  list(APPEND tiles ${SRC}/tiles/tile${tile}.png)
endforeach()
list(SUBLIST tiles 0 6 walls)       # brick, floor, ceiling, sky, door, lamp
list(SUBLIST tiles 6 4 screen)      # the animated screen
list(SUBLIST tiles 10 4 things)     # enemy, crate, console background, beacon
list(SUBLIST tiles 14 2 exitpad)    # the exit pad's pulsing floor
set(generated ${SRC}/palette.gpl ${SRC}/font.png ${tiles} ${SRC}/sounds/door.wav ${SRC}/sounds/shot.wav
    ${SRC}/TABLES.DAT ${SRC}/E1L1.MAP ${SRC}/MUSIC.MID ${SRC}/models/BEACON.MD2 ${SRC}/models/BEACON.PCX)

add_custom_command(OUTPUT ${generated}
  COMMAND ${TOOL} $<TARGET_FILE:tarvik-content> ${SRC}
  DEPENDS tarvik-content
  COMMENT "Generating the sample game's sources")

# Each ART file is made afresh (--force) and then added to (--update).
set(art ${TOOL} $<TARGET_FILE:kelvor-art> import --palette ${OUT}/PALETTE.DAT)
add_custom_command(OUTPUT ${OUT}/PALETTE.DAT ${OUT}/TILES000.ART ${OUT}/TILES001.ART
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OUT}
  COMMAND ${TOOL} $<TARGET_FILE:kelvor-art> palette import --output ${OUT}/PALETTE.DAT ${SRC}/palette.gpl
  COMMAND ${art} --output ${OUT}/TILES000.ART --force --first 0 ${walls}
  COMMAND ${art} --output ${OUT}/TILES000.ART --update --first 6 --frames 3 --animation forward --speed 4 ${screen}
  COMMAND ${art} --output ${OUT}/TILES000.ART --update --first 10 ${things}
  COMMAND ${art} --output ${OUT}/TILES000.ART --update --first 14 --frames 1 --animation forward --speed 5 ${exitpad}
  COMMAND ${art} --output ${OUT}/TILES001.ART --force --first 256 --grid 6x8 ${SRC}/font.png
  DEPENDS ${generated} kelvor-art
  COMMENT "Making the sample game's palette and tiles")

add_custom_command(OUTPUT ${OUT}/DOOR.VOC ${OUT}/SHOT.VOC ${OUT}/TARVIK.RTS
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OUT}
  COMMAND ${TOOL} $<TARGET_FILE:kelvor-sound> import --output ${OUT}/DOOR.VOC ${SRC}/sounds/door.wav
  COMMAND ${TOOL} $<TARGET_FILE:kelvor-sound> import --output ${OUT}/SHOT.VOC ${SRC}/sounds/shot.wav
  COMMAND ${TOOL} $<TARGET_FILE:kelvor-sound> bank pack --output ${OUT}/TARVIK.RTS ${OUT}/DOOR.VOC ${OUT}/SHOT.VOC
  DEPENDS ${generated} kelvor-sound
  COMMENT "Making the sample game's sounds")

add_custom_command(OUTPUT ${OUT}/GAME.CON ${OUT}/DEFS.CON
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${SCRIPTS} ${OUT}
  COMMAND ${TOOL} $<TARGET_FILE:kelvor-con> --search-dir ${OUT}/ compile GAME.CON
  WORKING_DIRECTORY ${OUT}
  DEPENDS ${SCRIPTS} kelvor-con
  COMMENT "Checking the sample game's scripts")

set(packed ${OUT}/PALETTE.DAT ${SRC}/TABLES.DAT ${OUT}/TILES000.ART ${OUT}/TILES001.ART ${SRC}/E1L1.MAP ${TARVIK_LEVEL2}
    ${OUT}/GAME.CON ${OUT}/DEFS.CON ${OUT}/DOOR.VOC ${OUT}/SHOT.VOC ${SRC}/MUSIC.MID)
set(loose ${TARVIK_DATA}/TARVIK.RTS ${TARVIK_DATA}/models/BEACON.MD2 ${TARVIK_DATA}/models/BEACON.PCX)
add_custom_command(OUTPUT ${TARVIK_DATA}/TARVIK.GRP ${loose}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVIK_DATA}/models
  COMMAND ${TOOL} $<TARGET_FILE:kelvor-grp> pack ${TARVIK_DATA}/TARVIK.GRP ${packed}
  COMMAND ${CMAKE_COMMAND} -E copy ${OUT}/TARVIK.RTS ${TARVIK_DATA}/TARVIK.RTS
  COMMAND ${CMAKE_COMMAND} -E copy ${SRC}/models/BEACON.MD2 ${SRC}/models/BEACON.PCX ${TARVIK_DATA}/models
  DEPENDS ${packed} ${OUT}/TARVIK.RTS ${SRC}/models/BEACON.MD2 ${SRC}/models/BEACON.PCX kelvor-grp
  COMMENT "Packing the sample game's archive")

add_custom_target(tarvik_data ALL DEPENDS ${TARVIK_DATA}/TARVIK.GRP ${loose})
