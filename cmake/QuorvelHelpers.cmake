# Shared settings for our own targets.

set(QUORVEL_WARNINGS -Wall -Wextra -Wno-deprecated-declarations)

# Build cost. A precompiled header did not pay: most sources include far
# more than QtCore, and loading the 138 MB header in every compile cost as much
# system time as it saved in parsing. What does pay is compiling the sources of
# one library together (unity build): the Qt headers are parsed once per batch
# instead of once per file. QUORVEL_UNITY_BATCH sources form one batch. Each
# source also includes the moc output of its own header (#include "moc_X.cpp"
# at its end): that output then compiles inside the batch instead of in the
# target's mocs_compilation.cpp, which parsed all the headers once more.
option(QUORVEL_UNITY_BUILD "Compile the sources of each library in batches" ON)
set(QUORVEL_UNITY_BATCH 16 CACHE STRING "Sources per batch of a unity build")

# quorvel_compile_in_batches(<target>): a library's sources compile in unity batches.
# Names in anonymous namespaces must therefore differ between the sources of a
# library. GCC's subobject-linkage warning is meant for classes in headers; in a
# batch every source is an included file, so it would flag each source's own classes.
function(quorvel_compile_in_batches target)
    if(QUORVEL_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUORVEL_UNITY_BATCH})
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# The test build links its sixty test programs against shared libraries: each
# program statically linked held the whole client (about 80 MB with the
# sanitizers), 4.5 GB in all, and its link took the longest step of a rebuild.
option(QUORVEL_SHARED_LIBRARIES "Build our libraries as shared libraries" OFF)
if(QUORVEL_SHARED_LIBRARIES)
    set(QUORVEL_LIBRARY_KIND SHARED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
else()
    set(QUORVEL_LIBRARY_KIND STATIC)
endif()

# quorvel_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One library per source folder, with the alias quorvel::<name>.
function(quorvel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} ${QUORVEL_LIBRARY_KIND} ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY QUORVEL_LIBRARIES ${name})
    add_library(quorvel::${name} ALIAS ${name})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    target_compile_options(${name} PRIVATE ${QUORVEL_WARNINGS})
    quorvel_compile_in_batches(${name})
endfunction()

set(QUORVEL_TEST_RUNNER "${CMAKE_CURRENT_LIST_DIR}/run-isolated.sh")

# quorvel_add_test(<folder> <name> [GROUP <group>] [ALONE] [LIBS ...] [SOURCES ...])
# Registers tests/<folder>/tst_<name>.cpp with CTest as <folder>.<name>, run
# offscreen with a private HOME, XDG_CONFIG_HOME and TMPDIR, within the time
# limit QUORVEL_TEST_TIME_LIMITS gives it (300 s when it names none).
#
# The tests of one folder are one program, tests_<folder>, compiled in unity
# batches: a test source costs mostly the parsing of the Qt headers, and each
# program its moc run and its link. The program runs the test whose name it is
# given (tests/support/runner). A test whose build differs from its neighbours'
# (a define that changes shared headers, another engine) names a GROUP and goes
# into tests_<folder>_<group>; ALONE builds a test with its own main() into
# tst_<name>. Names in anonymous namespaces and test classes must therefore
# differ between the tests of one folder. Sets QUORVEL_TEST_TARGET in the
# caller's scope to the program the test went into, for further settings.
function(quorvel_add_test folder name)
    cmake_parse_arguments(ARG "ALONE" "GROUP" "LIBS;SOURCES" ${ARGN})
    set(source "${CMAKE_SOURCE_DIR}/tests/${folder}/tst_${name}.cpp")
    if(ARG_ALONE)
        set(target tst_${name})
        add_executable(${target} "${source}" ${ARG_SOURCES})
        quorvel_test_program_settings(${target})
        set(arguments "")
    else()
        set(target tests_${folder})
        if(ARG_GROUP)
            set(target tests_${folder}_${ARG_GROUP})
        endif()
        if(NOT TARGET ${target})
            add_executable(${target})
            target_link_libraries(${target} PRIVATE quorvel::test_runner)
            quorvel_test_program_settings(${target})
            quorvel_compile_in_batches(${target})
        endif()
        target_sources(${target} PRIVATE "${source}" ${ARG_SOURCES})
        set(arguments ${name})
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    add_test(NAME ${folder}.${name} COMMAND "${QUORVEL_TEST_RUNNER}" $<TARGET_FILE:${target}> ${arguments})
    # 300 s unless QUORVEL_TEST_TIME_LIMITS (tests/CMakeLists.txt) names the test.
    set(time_limit 300)
    foreach(entry IN LISTS QUORVEL_TEST_TIME_LIMITS)
        if(entry MATCHES "^${folder}\\.${name}=([0-9]+)$")
            set(time_limit ${CMAKE_MATCH_1})
        endif()
    endforeach()
    # Qt's own watchdog ends a test function after QTEST_FUNCTION_TIMEOUT, but
    # on a loaded machine its thread may not run between two functions, and
    # the bound then runs on across them: a test of many quick functions was
    # ended at 300 s in all. A minute below the test's limit it still reports
    # where a test hangs, before ctest ends it without a word.
    math(EXPR function_limit_ms "(${time_limit} - 60) * 1000")
    set_tests_properties(${folder}.${name} PROPERTIES TIMEOUT ${time_limit}
        ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${function_limit_ms}")
    set(QUORVEL_TEST_TARGET ${target} PARENT_SCOPE)
endfunction()

# The sanitizers check the code under test: the libraries are instrumented, the
# test programs' own sources are not (instrumenting them took a third of their
# compile time and checked only the tests); they link the sanitizer runtimes.
function(quorvel_test_program_settings target)
    target_link_libraries(${target} PRIVATE Qt5::Test quorvel_resources)
    # What signs in opens the message index, which needs the module.
    quorvel_module_beside(${target} quorvel_search_index)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options)
        list(REMOVE_ITEM options -fsanitize=${QUORVEL_SANITIZE_CHECKS} -fno-sanitize=vptr)
        set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
    endif()
    target_compile_options(${target} PRIVATE ${QUORVEL_WARNINGS})
    # The bound of the test waits, and QTRY_* without a timeout waiting that long.
    target_compile_options(${target} PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/tests/support/runner/TestWaits.h")
    target_compile_definitions(${target} PRIVATE
        QUORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        QUORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}"
        QUORVEL_DEV_CERT_DIR="${QUORVEL_DEV_CERT_DIR}")
endfunction()

# quorvel_add_bench(<name> [LIBS ...]): <name>.cpp of the calling bench folder, built optimised with the rest.
function(quorvel_add_bench name)
    cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
    add_executable(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp" ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorvel_resources)
    quorvel_module_beside(${name} quorvel_search_index)
    target_compile_options(${name} PRIVATE ${QUORVEL_WARNINGS})
endfunction()

# quorvel_module_beside(<target> <module>): the module target <module> copied
# beside the executable <target>, for a test or benchmark program that loads
# it: a program loads its modules from its own folder only (ProgramModules).
# Programs of one folder share the copy.
function(quorvel_module_beside target module)
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT folder)
        get_target_property(folder ${target} BINARY_DIR)
    endif()
    set(copy "${folder}/${CMAKE_SHARED_MODULE_PREFIX}${module}${CMAKE_SHARED_MODULE_SUFFIX}")
    file(RELATIVE_PATH relative "${CMAKE_BINARY_DIR}" "${copy}")
    string(MAKE_C_IDENTIFIER "copy_${relative}" copier)
    if(NOT TARGET ${copier})
        add_custom_command(OUTPUT "${copy}"
            COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${module}>" "${copy}"
            DEPENDS ${module}
            VERBATIM)
        add_custom_target(${copier} DEPENDS "${copy}")
    endif()
    add_dependencies(${target} ${copier})
endfunction()

# quorvel_audio_module_beside(<target>): the audio module beside <target>.
function(quorvel_audio_module_beside target)
    quorvel_module_beside(${target} quorvel_audio_qt)
endfunction()
