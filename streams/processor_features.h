// algorithm::processor: what the processor running the program can do
// beyond the instruction set it was compiled for, asked once (x86 CPUID).
// The speed-critical loops that have a variant for such instructions
// choose it by these at run time, so the program runs on any x86-64.
#pragma once

namespace algorithm::processor {

// Carry-less multiplication (PCLMULQDQ), for CRC folding.
bool hasCarrylessMultiply();
// BMI2's shifts and bit masks by a count in any register.
bool hasBmi2();

}  // namespace algorithm::processor
