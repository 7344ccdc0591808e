# Shared settings for our own targets.

set(QUORVEL_WARNINGS -Wall -Wextra -Wno-deprecated-declarations)

# One precompiled header (all of QtCore) for the whole build instead of one per
# target: a copy per library made the tree several times larger and cost a
# header compile per library. GCC only takes a precompiled header made with the
# same code-generation flags, so libraries (-fPIC) and executables (-fPIE) have
# one each; both carrier targets are otherwise empty.
set(QUORVEL_PCH_SOURCE "${CMAKE_BINARY_DIR}/quorvel_pch_carrier.cpp")
file(WRITE "${QUORVEL_PCH_SOURCE}.in" "// Carrier of a shared precompiled header.\nint main() { return 0; }\n")
configure_file("${QUORVEL_PCH_SOURCE}.in" "${QUORVEL_PCH_SOURCE}" COPYONLY)

add_library(quorvel_pch_library OBJECT "${QUORVEL_PCH_SOURCE}")
target_link_libraries(quorvel_pch_library PRIVATE Qt5::Core)
target_compile_options(quorvel_pch_library PRIVATE ${QUORVEL_WARNINGS})
target_precompile_headers(quorvel_pch_library PRIVATE <QtCore/QtCore>)
set_target_properties(quorvel_pch_library PROPERTIES AUTOMOC OFF)

add_executable(quorvel_pch_executable EXCLUDE_FROM_ALL "${QUORVEL_PCH_SOURCE}")
target_link_libraries(quorvel_pch_executable PRIVATE Qt5::Core)
target_compile_options(quorvel_pch_executable PRIVATE ${QUORVEL_WARNINGS})
target_precompile_headers(quorvel_pch_executable PRIVATE <QtCore/QtCore>)
set_target_properties(quorvel_pch_executable PROPERTIES AUTOMOC OFF)

# quorvel_use_shared_pch(<target>): compile <target> with the shared precompiled header.
function(quorvel_use_shared_pch target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_precompile_headers(${target} REUSE_FROM quorvel_pch_executable)
    else()
        target_precompile_headers(${target} REUSE_FROM quorvel_pch_library)
    endif()
endfunction()

# quorvel_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per source folder, with the alias quorvel::<name>.
function(quorvel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    add_library(quorvel::${name} ALIAS ${name})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    target_compile_options(${name} PRIVATE ${QUORVEL_WARNINGS})
    quorvel_use_shared_pch(${name})
endfunction()

set(QUORVEL_TEST_RUNNER "${CMAKE_CURRENT_LIST_DIR}/run-isolated.sh")

# quorvel_add_test(<folder> <name> [LIBS ...] [SOURCES ...])
# Builds tests/<folder>/tst_<name>.cpp into tst_<name>, registered with CTest and
# run offscreen with a private HOME, XDG_CONFIG_HOME and TMPDIR.
function(quorvel_add_test folder name)
    cmake_parse_arguments(ARG "QUICK" "" "LIBS;SOURCES" ${ARGN})
    set(target tst_${name})
    add_executable(${target} "${CMAKE_SOURCE_DIR}/tests/${folder}/tst_${name}.cpp" ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt5::Test ${ARG_LIBS} quorvel_resources)
    target_compile_options(${target} PRIVATE ${QUORVEL_WARNINGS})
    quorvel_use_shared_pch(${target})
    target_compile_definitions(${target} PRIVATE
        QUORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        QUORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}"
        QUORVEL_DEV_CERT_DIR="${QUORVEL_DEV_CERT_DIR}")
    add_test(NAME ${folder}.${name} COMMAND "${QUORVEL_TEST_RUNNER}" $<TARGET_FILE:${target}>)
    set_tests_properties(${folder}.${name} PROPERTIES TIMEOUT 300)
endfunction()

# quorvel_add_bench(<name> [LIBS ...]): <name>.cpp of the calling bench folder, built optimised with the rest.
function(quorvel_add_bench name)
    cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
    add_executable(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp" ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorvel_resources)
    target_compile_options(${name} PRIVATE ${QUORVEL_WARNINGS})
    quorvel_use_shared_pch(${name})
endfunction()
