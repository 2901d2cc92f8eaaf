# skyvale_add_fuzzer(NAME <exe> SOURCES ... LIBS ...)
# One libFuzzer target, built only in a clang build configured with -DSKYVALE_FUZZ=ON, into <build>/fuzz.
# That build compiles every library with coverage, AddressSanitizer and fatal UndefinedBehaviorSanitizer,
# so that the fuzzer sees inside the code under test and stops at its first fault.
add_custom_target(fuzzers)

function(skyvale_add_fuzzer)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzzers ${F_NAME})
endfunction()
