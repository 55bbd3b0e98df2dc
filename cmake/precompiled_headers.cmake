# Precompiled headers: nlohmann/json reaches nearly every source file through json/json_text.h and
# costs more to read than most of those files do to compile; the tests add GoogleTest. Each target
# precompiles its own copy, so that each matches its own flags (-fPIC or -fPIE, the defines).
# g++ 12 loses the system-header status of what it reads from a precompiled header, so that its
# false positives inside the standard library (-Wstringop-overflow in std::string) break -Werror:
# with g++ before 13 the headers are read each time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(VANTLE_PCH_DEFAULT OFF)
else()
  set(VANTLE_PCH_DEFAULT ON)
endif()
option(VANTLE_PCH "Precompile the heavy headers the sources share" ${VANTLE_PCH_DEFAULT})

set(VANTLE_PCH_HEADERS <nlohmann/json.hpp> <algorithm> <functional> <map> <memory> <optional>
  <stdexcept> <string> <string_view> <vector>)
set(VANTLE_TEST_PCH_HEADERS ${VANTLE_PCH_HEADERS} <gtest/gtest.h> <chrono> <filesystem> <thread>)

# ccache caches the files that use a precompiled header only with these relaxations: the header
# is force-included (-include), so ccache cannot see which macros or time stamps the sources use.
if(VANTLE_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# vantle_precompile(TARGET [TESTS]): the program's heavy headers, and GoogleTest's with TESTS.
function(vantle_precompile target)
  if(NOT VANTLE_PCH)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without the time stamp in it, ccache can hash the precompiled header like any input.
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  if(ARGN STREQUAL "TESTS")
    target_precompile_headers(${target} PRIVATE ${VANTLE_TEST_PCH_HEADERS})
  else()
    target_precompile_headers(${target} PRIVATE ${VANTLE_PCH_HEADERS})
  endif()
endfunction()
