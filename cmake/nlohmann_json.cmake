# nlohmann/json, the JSON library of the program's reports: header-only, from
# Debian's nlohmann-json3-dev. The Windows cross build uses the same headers;
# they are copied into the build tree so that neither build puts the system's
# whole include folder on its path (the cross compiler must not see Linux's).
find_path(LEDGERLINE_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT LEDGERLINE_NLOHMANN_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/install-deps.sh)")
endif()
set(ll_json_include ${CMAKE_BINARY_DIR}/third_party/include)
file(COPY ${LEDGERLINE_NLOHMANN_JSON_DIR}/nlohmann DESTINATION ${ll_json_include})
add_library(ll_json INTERFACE)
# A system include folder: the library's own warnings are not the program's.
target_include_directories(ll_json SYSTEM INTERFACE ${ll_json_include})
