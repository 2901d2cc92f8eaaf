# skyvale_add_test(NAME <exe> LABEL <unit|gpu|e2e> SOURCES ... LIBS ...)
# Builds one GoogleTest executable and registers each of its tests with ctest under the label.
# The sanitizer build only builds and runs the unit tests.
# skyvale_add_e2e_test(NAME <test> TIMEOUT <seconds> COMMAND ...)
# Registers one end-to-end test script under the e2e label.
#
# End-to-end tests run alone, even under ctest -j: they time the real program (the timed close
# must land in its 34-36 s window) and would otherwise share the cores with the gpu tests.
add_custom_target(unit_tests)

function(skyvale_add_e2e_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "COMMAND" ${ARGN})
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
    set_tests_properties(${T_NAME} PROPERTIES LABELS e2e RUN_SERIAL TRUE TIMEOUT ${T_TIMEOUT})
endfunction()

function(skyvale_add_test)
    cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
    if(SKYVALE_SANITIZE AND NOT T_LABEL STREQUAL "unit")
        return()
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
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
    if(T_LABEL STREQUAL "unit")
        add_dependencies(unit_tests ${T_NAME})
    endif()
endfunction()
