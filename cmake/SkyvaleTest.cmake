# skyvale_add_test(NAME <exe> LABEL <unit|gpu|e2e> [THREADS] SOURCES ... LIBS ...)
# Builds one GoogleTest executable and registers each of its tests with ctest under the label.
# THREADS adds the label threads: the executable runs code on more than one thread of ours (queue
# workers, fence waits, events set from another thread, the real-time event queue).
# The AddressSanitizer build (SKYVALE_SANITIZE=ON) builds the unit and gpu tests; the ThreadSanitizer
# build (SKYVALE_SANITIZE=thread) only those with THREADS. Targets unit_tests, gpu_tests and
# thread_tests build each group.
# skyvale_add_e2e_test(NAME <test> TIMEOUT <seconds> [ALONE] COMMAND ...)
# Registers one end-to-end test script under the e2e label. ALONE runs it with no other test, even under
# ctest -j: for a test that times the real program (the timed close must land in its 34-36 s window) or starts
# several runs of it, which would otherwise share the cores with the gpu tests.
add_custom_target(unit_tests)
add_custom_target(gpu_tests)
add_custom_target(thread_tests)

# The sanitizers' settings for every test of a sanitizer build. The suppression files name only what lies
# inside the Vulkan driver, the loader and the validation layer, each with its reason.
set(SKYVALE_SANITIZER_DIR ${PROJECT_SOURCE_DIR}/scripts/sanitizers)
# The gpu fixtures turn on the validation layer's synchronisation checks unless VK_LAYER_ENABLES is set: the
# sanitizer builds set it empty. Those checks (layer 1.3.239) keep their state of a device in cycles that outlive
# it (LeakSanitizer reports them at exit), and under a sanitizer's slowness they give up waiting for a timeline
# semaphore and report their own timeout; build/ runs every gpu test with them.
if(SKYVALE_SANITIZE_THREAD)
    set(SKYVALE_TEST_ENVIRONMENT
        "TSAN_OPTIONS=suppressions=${SKYVALE_SANITIZER_DIR}/tsan.supp:second_deadlock_stack=1"
        "VK_LAYER_ENABLES=")
elseif(SKYVALE_SANITIZE)
    set(SKYVALE_TEST_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
        "LSAN_OPTIONS=suppressions=${SKYVALE_SANITIZER_DIR}/lsan.supp"
        "UBSAN_OPTIONS=print_stacktrace=1"
        "VK_LAYER_ENABLES=")
else()
    set(SKYVALE_TEST_ENVIRONMENT "")
endif()

# Every test executable parses GoogleTest, GoogleMock and much of the standard library: those are compiled once
# per build tree into a precompiled header that every test reuses. Test code itself is compiled without
# optimisation in every tree (the libraries it tests keep the tree's own flags): it runs for milliseconds, and
# optimising it took half of the build.
add_library(skyvale_test_headers OBJECT ${PROJECT_SOURCE_DIR}/tests/support/TestHeaders.cpp)
target_link_libraries(skyvale_test_headers PRIVATE GTest::gtest GTest::gmock)
target_compile_options(skyvale_test_headers PRIVATE -O0)
# SDL2's flags define _REENTRANT in whatever links it, and g++ takes a precompiled header only where the macros
# it was made with are the same: every test defines it, so that one header serves them all.
target_compile_definitions(skyvale_test_headers PUBLIC _REENTRANT)
target_precompile_headers(skyvale_test_headers PRIVATE
    <gmock/gmock.h> <gtest/gtest.h>
    <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstring> <filesystem> <fstream> <functional> <map>
    <memory> <optional> <set> <sstream> <string> <thread> <unordered_map> <utility> <vector>)

# Options every test executable is compiled with, whether made by skyvale_add_test or by hand.
# Test sources are compiled a few to a translation unit (a unity build): each unit parses the framework's,
# DirectX's and Vulkan's headers and instantiates GoogleTest's templates once for all its files, which takes two
# fifths off the processor time of compiling the tests, in each of the three trees. A file whose names clash
# with another's in its unit sets SKIP_UNITY_BUILD_INCLUSION. SKYVALE_UNITY_TESTS=OFF compiles each file alone
# (to find such a clash).
option(SKYVALE_UNITY_TESTS "Compile the test sources a few to a translation unit" ON)
function(skyvale_test_compile_options target)
    target_compile_options(${target} PRIVATE -O0)
    target_compile_definitions(${target} PRIVATE _REENTRANT)
    target_precompile_headers(${target} REUSE_FROM skyvale_test_headers)
    if(SKYVALE_UNITY_TESTS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
    endif()
endfunction()

# skyvale_add_test_library(NAME <library> SOURCES ... LIBS ...)
# Test code several test executables share (a fixture), compiled once into a library they link.
function(skyvale_add_test_library)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_library(${T_NAME} STATIC ${T_SOURCES})
    skyvale_test_compile_options(${T_NAME})
    target_include_directories(${T_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${T_NAME} PUBLIC ${T_LIBS} GTest::gtest)
    target_compile_definitions(${T_NAME} PRIVATE
        SKYVALE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        SKYVALE_RUN_DIR="${SKYVALE_RUN_DIR}")
endfunction()

# The Vulkan loader unloads the driver and layers it opened when the last instance goes; the gpu tests of the
# AddressSanitizer build keep them loaded (tests/support/KeepLibrariesLoaded.cpp). An object library, so that
# its dlclose is linked into each executable whether or not anything of the executable calls it.
if(SKYVALE_SANITIZE AND NOT SKYVALE_SANITIZE_THREAD)
    add_library(skyvale_keep_libraries_loaded OBJECT ${PROJECT_SOURCE_DIR}/tests/support/KeepLibrariesLoaded.cpp)
endif()

function(skyvale_add_e2e_test)
    cmake_parse_arguments(T "ALONE" "NAME;TIMEOUT" "COMMAND" ${ARGN})
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
    set_tests_properties(${T_NAME} PROPERTIES LABELS e2e RUN_SERIAL ${T_ALONE} TIMEOUT ${T_TIMEOUT})
endfunction()

function(skyvale_add_test)
    cmake_parse_arguments(T "THREADS" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
    if(SKYVALE_SANITIZE_THREAD AND NOT T_THREADS)
        return()
    elseif(SKYVALE_SANITIZE AND NOT T_LABEL MATCHES "^(unit|gpu)$")
        return()
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    skyvale_test_compile_options(${T_NAME})
    if(SKYVALE_SANITIZE AND NOT SKYVALE_SANITIZE_THREAD AND T_LABEL STREQUAL "gpu")
        target_link_libraries(${T_NAME} PRIVATE skyvale_keep_libraries_loaded)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${T_NAME} PRIVATE
        SKYVALE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        SKYVALE_RUN_DIR="${SKYVALE_RUN_DIR}")
    set(serial FALSE)
    if(T_LABEL STREQUAL "e2e")
        set(serial TRUE)
    endif()
    # Listing an executable's tests takes well under a second, but ./test.sh builds the sanitizer trees at the
    # lowest priority beside the end-to-end tests, which can hold both cores for minutes: the limit only
    # catches an executable that hangs.
    gtest_discover_tests(${T_NAME}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        PROPERTIES LABELS ${T_LABEL} RUN_SERIAL ${serial}
        DISCOVERY_TIMEOUT 900)
    if(T_LABEL MATCHES "^(unit|gpu)$")
        add_dependencies(${T_LABEL}_tests ${T_NAME})
    endif()
    # A second label and list-valued properties cannot pass through gtest_discover_tests; they are set
    # once the discovered tests (listed in <exe>_TESTS) are known.
    set(labels ${T_LABEL})
    if(T_THREADS)
        add_dependencies(thread_tests ${T_NAME})
        list(APPEND labels threads)
    endif()
    if(T_THREADS OR SKYVALE_TEST_ENVIRONMENT)
        set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
        set(properties "LABELS \"${labels}\"")
        if(SKYVALE_TEST_ENVIRONMENT)
            string(APPEND properties " ENVIRONMENT \"${SKYVALE_TEST_ENVIRONMENT}\"")
        endif()
        file(WRITE ${properties_file} "set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES ${properties})\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
    endif()
endfunction()
