# skyvale_add_test(NAME <exe> LABEL <unit|gpu|e2e> SOURCES ... LIBS ...)
# Builds one GoogleTest executable and registers each of its tests with ctest under the label.
# The sanitizer build only builds and runs the unit tests.
add_custom_target(unit_tests)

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
    gtest_discover_tests(${T_NAME}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        PROPERTIES LABELS ${T_LABEL}
        DISCOVERY_TIMEOUT 60)
    if(T_LABEL STREQUAL "unit")
        add_dependencies(unit_tests ${T_NAME})
    endif()
endfunction()
