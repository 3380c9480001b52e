# Windows test programs, cross-built and run by CTest under wine.
#
# Included by this folder's CMakeLists.txt (add_subdirectory it before the
# folders that add Windows tests) or directly from the top level. It
#   - builds GoogleTest from Debian's sources (/usr/src/googletest) with the
#     cross compiler (targets GTest::gtest and GTest::gtest_main);
#   - makes the wrapper that CTest runs Windows programs through
#     (LEDGERLINE_WINE_RUN, the emulator of every ledgerline_windows_test, and
#     CMAKE_CROSSCOMPILING_EMULATOR below the including folder): wine in
#     the build's own prefix (build/wineprefix), quiet, without prompts, on the
#     session's Xvfb display;
#   - adds the session fixture "windows_session": one Xvfb and one prepared
#     prefix for the whole CTest run, ended after the last test;
#   - defines ledgerline_windows_test() and ledgerline_windows_session();
#   - names pe-check.sh (LEDGERLINE_PE_CHECK), which checks a program's or
#     DLL's exports and the DLLs it needs with objdump -p.
include_guard(GLOBAL)
enable_testing()

set(LEDGERLINE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")
set(LEDGERLINE_WINDOWS_TEST_TIMEOUT 300 CACHE STRING "Timeout of one Windows test, seconds")

# Global, so that folders beside this one's (when it is added with
# add_subdirectory) see them too.
set(LEDGERLINE_WINE_STATE ${CMAKE_BINARY_DIR}/windows-session CACHE INTERNAL "")
set(LEDGERLINE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE INTERNAL "")
set(LEDGERLINE_WINE_SESSION ${CMAKE_CURRENT_LIST_DIR}/session.sh CACHE INTERNAL "")
set(LEDGERLINE_PE_CHECK ${CMAKE_CURRENT_LIST_DIR}/pe-check.sh CACHE INTERNAL "")
set(LEDGERLINE_WINE_RUN ${CMAKE_BINARY_DIR}/windows-harness/wine-run CACHE INTERNAL "")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${LEDGERLINE_WINE_RUN}
  @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LEDGERLINE_WINE_RUN})

# GoogleTest, linked statically like everything in the Windows folder.
if(NOT TARGET gtest)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${LEDGERLINE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

add_test(NAME windows_session_start
  COMMAND ${LEDGERLINE_WINE_SESSION} start ${LEDGERLINE_WINE_STATE} ${LEDGERLINE_WINEPREFIX})
add_test(NAME windows_session_stop
  COMMAND ${LEDGERLINE_WINE_SESSION} stop ${LEDGERLINE_WINE_STATE} ${LEDGERLINE_WINEPREFIX})
set_tests_properties(windows_session_start PROPERTIES FIXTURES_SETUP windows_session TIMEOUT 300)
set_tests_properties(windows_session_stop PROPERTIES FIXTURES_CLEANUP windows_session TIMEOUT 60)

# ledgerline_windows_session(TEST...): the tests run inside the session (its
# display and prefix) and get the Windows timeout unless they set their own.
function(ledgerline_windows_session)
  foreach(test ${ARGN})
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${LEDGERLINE_WINDOWS_TEST_TIMEOUT})
    endif()
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED windows_session)
  endforeach()
endfunction()

# ledgerline_windows_test(NAME SOURCES ... [LIBS ...] [ARGS ...]): one
# GoogleTest program, run whole by one CTest test under wine (one wine start
# per program, not per case). Runs in the program's build folder, where the
# DLLs it links (copied there after each build) are found.
function(ledgerline_windows_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++ -static)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${LEDGERLINE_WINE_RUN})
  # The DLLs the program loads sit beside it, as they would in the folder.
  set(dlls $<TARGET_RUNTIME_DLLS:${name}>)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E
      "$<IF:$<BOOL:${dlls}>,copy_if_different;${dlls};$<TARGET_FILE_DIR:${name}>,true>"
    COMMAND_EXPAND_LISTS)
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  ledgerline_windows_session(${name})
endfunction()
