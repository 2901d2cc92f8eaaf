#pragma once

// The processor identification instruction with the Win32 intrinsic's interface: cpuInfo receives
// EAX, EBX, ECX, EDX for the function (sub-function 0).
void __cpuid(int cpuInfo[4], int functionId);

// The query the check runs; the real instruction unless a test gives another.
using CpuidQuery = void (*)(int cpuInfo[4], int functionId);

// True when the processor has SSE and SSE2: the highest basic function is at least 1 and
// function 1 reports both in EDX (bits 25 and 26).
bool ProcessorHasSseAndSse2(CpuidQuery query = &__cpuid);
