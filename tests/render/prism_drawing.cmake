# A stand-in for the engine exports and prism's set-up under prism's own
# engine-fed drawing source, so that the drawing library draws real frames
# that the render tests and benchmarks read back in-process. Included by both
# (the benchmarks build without the tests too), defined by the first.
if(NOT TARGET prism_fake_engine)
  add_library(prism_fake_engine STATIC ${CMAKE_SOURCE_DIR}/tests/render/fake_engine.cpp)
  target_include_directories(prism_fake_engine PUBLIC ${CMAKE_SOURCE_DIR}/tests/render)
  target_link_libraries(prism_fake_engine PUBLIC prism_engine_source PkgConfig::SDL2 OpenGL::GL OpenGL::GLU)
endif()

# The sample game's two levels for a test or benchmark, as TARVIK_LEVEL1 (the
# first as its data build writes it) and TARVIK_LEVEL2 (the second as the
# level editor saved it).
function(prism_sample_levels target)
  add_dependencies(${target} tarvik_data)
  target_link_libraries(${target} PRIVATE kelvor_map_check)
  target_compile_definitions(${target} PRIVATE
    TARVIK_LEVEL1="${CMAKE_BINARY_DIR}/host/tarvik/data/sources/E1L1.MAP"
    TARVIK_LEVEL2="${CMAKE_SOURCE_DIR}/host/tarvik/levels/E1L2.MAP")
endfunction()
