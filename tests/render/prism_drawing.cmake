# A stand-in for the engine exports and prism's set-up, with prism's own
# engine-fed drawing source over it, so that the drawing library draws real
# frames that the render tests and benchmarks read back in-process.
if(NOT TARGET prism_fake_engine)
  add_library(prism_fake_engine STATIC
    ${CMAKE_SOURCE_DIR}/tests/render/fake_engine.cpp
    ${CMAKE_SOURCE_DIR}/renderer/prism/engine_source.cpp)
  target_include_directories(prism_fake_engine PUBLIC ${CMAKE_SOURCE_DIR}/tests/render)
  target_link_libraries(prism_fake_engine PUBLIC prism_drawing PkgConfig::SDL2 OpenGL::GL OpenGL::GLU)
endif()
