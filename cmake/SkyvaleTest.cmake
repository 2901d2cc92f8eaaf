# skyvale_add_test(NAME <exe> LABEL <unit|gpu|e2e> [THREADS] SOURCES ... LIBS ...)
# Builds one GoogleTest executable and registers each of its tests with ctest under the label.
# THREADS adds the label threads: the executable runs code on more than one thread of ours (queue
# workers, fence waits, events set from another thread, the real-time event queue).
# The AddressSanitizer build (SKYVALE_SANITIZE=ON) builds the unit and gpu tests; the ThreadSanitizer
# build (SKYVALE_SANITIZE=thread) only those with THREADS. Targets unit_tests, gpu_tests and
# thread_tests build each group.
# skyvale_add_e2e_test(NAME <test> TIMEOUT <seconds> COMMAND ...)
# Registers one end-to-end test script under the e2e label.
#
# End-to-end tests run alone, even under ctest -j: they time the real program (the timed close
# must land in its 34-36 s window) and would otherwise share the cores with the gpu tests.
add_custom_target(unit_tests)
add_custom_target(gpu_tests)
add_custom_target(thread_tests)

# The sanitizers' settings for every test of a sanitizer build. The suppression files name only what lies
# inside the Vulkan driver, the loader and the validation layer, each with its reason.
set(SKYVALE_SANITIZER_DIR ${PROJECT_SOURCE_DIR}/scripts/sanitizers)
if(SKYVALE_SANITIZE_THREAD)
    set(SKYVALE_TEST_ENVIRONMENT
        "TSAN_OPTIONS=suppressions=${SKYVALE_SANITIZER_DIR}/tsan.supp:second_deadlock_stack=1")
elseif(SKYVALE_SANITIZE)
    set(SKYVALE_TEST_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
        "LSAN_OPTIONS=suppressions=${SKYVALE_SANITIZER_DIR}/lsan.supp"
        "UBSAN_OPTIONS=print_stacktrace=1")
else()
    set(SKYVALE_TEST_ENVIRONMENT "")
endif()

function(skyvale_add_e2e_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "COMMAND" ${ARGN})
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
    set_tests_properties(${T_NAME} PROPERTIES LABELS e2e RUN_SERIAL TRUE TIMEOUT ${T_TIMEOUT})
endfunction()

function(skyvale_add_test)
    cmake_parse_arguments(T "THREADS" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
    if(SKYVALE_SANITIZE_THREAD AND NOT T_THREADS)
        return()
    elseif(SKYVALE_SANITIZE AND NOT T_LABEL MATCHES "^(unit|gpu)$")
        return()
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    if(SKYVALE_SANITIZE AND NOT SKYVALE_SANITIZE_THREAD AND T_LABEL STREQUAL "gpu")
        target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/KeepLibrariesLoaded.cpp)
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
    gtest_discover_tests(${T_NAME}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        PROPERTIES LABELS ${T_LABEL} RUN_SERIAL ${serial}
        DISCOVERY_TIMEOUT 60)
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
