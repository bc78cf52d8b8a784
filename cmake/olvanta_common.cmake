# What the main project and the fuzz project (fuzz/) share: the language
# level, OpenSSL 3 through EVP only, and the way a library module declares
# itself. Included right after project(); once per build, also when fuzz/
# is built as part of the main project (the fuzz preset).
include_guard(GLOBAL)
get_filename_component(OLVANTA_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
# Every #include names a path below src/ ("certs/der/der.h", "app/app.h").
set(OLVANTA_SRC_DIR ${OLVANTA_ROOT}/src)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_package(OpenSSL 3.0 REQUIRED COMPONENTS Crypto)
find_package(Threads REQUIRED)
# EVP only: deprecated OpenSSL interfaces do not compile.
add_compile_definitions(OPENSSL_API_COMPAT=30000 OPENSSL_NO_DEPRECATED)

# Every library module under src/certs appends itself to this property so that
# tests and tools can link the whole certificate library at once.
set_property(GLOBAL PROPERTY OLVANTA_CERTS_LIBS "")

# olvanta_module(TARGET): a module of the certificate library. Its headers are
# reached as "certs/<module>/..."; what it may include beyond itself is what
# it links (target_link_libraries), which scripts/check-layering.py checks.
function(olvanta_module name)
  target_include_directories(${name} PUBLIC ${OLVANTA_SRC_DIR})
  set_property(GLOBAL APPEND PROPERTY OLVANTA_CERTS_LIBS ${name})
endfunction()

# olvanta_layer(TARGET): a target of the layers above the library (app, shell,
# cli), under the same include rule.
function(olvanta_layer name)
  get_target_property(_type ${name} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    target_include_directories(${name} PRIVATE ${OLVANTA_SRC_DIR})
  else()
    target_include_directories(${name} PUBLIC ${OLVANTA_SRC_DIR})
  endif()
endfunction()

# olvanta_certs: the whole certificate library, once every module is added.
function(olvanta_certs_library)
  get_property(_certs_libs GLOBAL PROPERTY OLVANTA_CERTS_LIBS)
  add_library(olvanta_certs INTERFACE)
  target_link_libraries(olvanta_certs INTERFACE ${_certs_libs})
endfunction()
