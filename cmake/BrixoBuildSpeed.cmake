# What keeps a cold build short on a two-core machine and a rebuild short for
# a developer. Included by the top CMakeLists.txt before any target.

set(BRIXO_DEBUG_INFO "" CACHE STRING
  "Debug-info flag for our code (-g0, -g1 or -g); empty keeps the build type's")
option(BRIXO_SHARED_CORE "Build brixo_core as a shared library, so a change relinks one file" ON)

if(BRIXO_DEBUG_INFO)
  add_compile_options(${BRIXO_DEBUG_INFO})
endif()

# A developer's warm cache then serves CI on the same machine; never required.
find_program(BRIXO_CCACHE ccache)
if(BRIXO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # ccache caches a compile that uses a precompiled header (the app's tests)
  # only with this sloppiness; it changes no other compile's key.
  set(CMAKE_C_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${BRIXO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# mold links the test programs several times faster than the default linker.
find_program(BRIXO_MOLD mold)
if(BRIXO_MOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold BRIXO_HAVE_MOLD)
  if(BRIXO_HAVE_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# Targets compiled as a few large files: shared headers are parsed and their
# templates emitted once per batch instead of once per file. A cold build gains
# most; a developer touching one file recompiles its whole batch.
option(BRIXO_UNITY_LIBS "Compile the core and app libraries in batches of files" OFF)
option(BRIXO_UNITY_TESTS "Compile the test programs in batches of files" OFF)
# Batches of 32 build fastest on two cores: fewer batches leave one idle.
set(BRIXO_UNITY_LIB_BATCH 32 CACHE STRING "Library files per batch")
set(BRIXO_UNITY_TEST_BATCH 0 CACHE STRING "Test files per batch (0: one batch per program)")
# brixo_unity_target(target LIB|TEST)
function(brixo_unity_target target kind)
  if(BRIXO_UNITY_${kind}S)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BRIXO_UNITY_${kind}_BATCH})
  endif()
endfunction()
