# GoogleTest: the system's package natively; built from Debian's googletest
# sources when cross-compiling for Windows.
if(CMAKE_CROSSCOMPILING)
  # The test programs run under Wine: list their cases when ctest starts, in
  # the test prefix, not while building.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  set(PINWELL_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources to cross-build")
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # GoogleTest's own code is not held to this project's warning level.
  add_subdirectory(${PINWELL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -Wno-error)
      # Recent GoogleTest sources define these names themselves.
      if(NOT TARGET GTest::${t})
        add_library(GTest::${t} ALIAS ${t})
      endif()
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
