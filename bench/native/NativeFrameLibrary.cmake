# The native frame and the stack side it is compared with, as one library: bench_native and the gpu test that
# checks both draw the same picture link it; bench_engine links the probed engine under it. Included by the
# folders that use them; the first one defines them.
find_package(Vulkan REQUIRED)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
if(NOT TARGET skyvale_bench_native)
    set(native_dir ${PROJECT_SOURCE_DIR}/bench/native)
    set(probe_dir ${PROJECT_SOURCE_DIR}/bench/engine)
    # The program's engine with bench_engine's probes, which bench_engine and the stack side start.
    add_library(skyvale_bench_probes STATIC
        ${probe_dir}/BenchEngine.cpp
        ${probe_dir}/FrameProbe.cpp
        ${probe_dir}/ProbedActorFactory.cpp
        ${probe_dir}/ProbedRenderer.cpp
        ${probe_dir}/ProbedSceneElement.cpp
    )
    target_include_directories(skyvale_bench_probes PUBLIC ${probe_dir})
    target_link_libraries(skyvale_bench_probes PUBLIC skyvale_engine skyvale_d3d12vk)
    add_library(skyvale_bench_native STATIC
        ${native_dir}/FrameDescriber.cpp
        ${native_dir}/ImageAgreement.cpp
        ${native_dir}/NativeAssets.cpp
        ${native_dir}/NativeFrame.cpp
        ${native_dir}/StackFrame.cpp
    )
    target_include_directories(skyvale_bench_native PUBLIC ${native_dir})
    target_link_libraries(skyvale_bench_native PUBLIC skyvale_bench_probes Vulkan::Vulkan PkgConfig::SDL2_IMAGE)
endif()
