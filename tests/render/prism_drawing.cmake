# prism's drawing modules as static libraries for the render tests and
# benchmarks, with a stand-in for the engine exports and prism's set-up so
# that frames can be drawn and read back in-process.
if(NOT TARGET prism_formats_for_tests)
  set(PRISM_SOURCE_DIR ${CMAKE_SOURCE_DIR}/renderer/prism)

  # Pure parts: model and skin parsing, tile images, map numbers, sprite order.
  add_library(prism_formats_for_tests STATIC
    ${PRISM_SOURCE_DIR}/md3.cpp
    ${PRISM_SOURCE_DIR}/md2.cpp
    ${PRISM_SOURCE_DIR}/skins.cpp
    ${PRISM_SOURCE_DIR}/tile_image.cpp
    ${PRISM_SOURCE_DIR}/map_geometry.cpp
    ${PRISM_SOURCE_DIR}/sprite_order.cpp)
  target_include_directories(prism_formats_for_tests
    PUBLIC ${PRISM_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/engine/include)

  # The OpenGL drawing modules.
  add_library(prism_drawing_for_tests STATIC
    ${PRISM_SOURCE_DIR}/texture_cache.cpp
    ${PRISM_SOURCE_DIR}/tessellation.cpp
    ${PRISM_SOURCE_DIR}/world_render.cpp
    ${PRISM_SOURCE_DIR}/sprites.cpp
    ${PRISM_SOURCE_DIR}/overlay.cpp
    ${PRISM_SOURCE_DIR}/models.cpp)
  target_link_libraries(prism_drawing_for_tests PUBLIC prism_formats_for_tests OpenGL::GL OpenGL::GLU)

  # Stand-in engine and set-up with an SDL window and GL context (test side
  # only: the renderer itself never calls SDL).
  add_library(prism_fake_engine STATIC ${CMAKE_SOURCE_DIR}/tests/render/fake_engine.cpp)
  target_include_directories(prism_fake_engine PUBLIC ${CMAKE_SOURCE_DIR}/tests/render)
  target_link_libraries(prism_fake_engine PUBLIC prism_drawing_for_tests PkgConfig::SDL2 OpenGL::GL OpenGL::GLU)
endif()
