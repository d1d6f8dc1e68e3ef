/*
 * The first query runs CPUID and keeps the answer, which both queries then share; off x86 both
 * report false.
 */
#include "streams/processor_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace algorithm::processor {

namespace {

// The features this program may ask for, as CPUID reports them.
struct Features {
    bool carrylessMultiply = false;
    bool bmi2 = false;
};

Features detect() {
    Features features;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) features.carrylessMultiply = (c & bit_PCLMUL) != 0 && (d & bit_SSE2) != 0;
    // Where the processor has no leaf 7 the call returns 0 and bmi2 stays false.
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) features.bmi2 = (b & bit_BMI2) != 0;
#endif
    return features;
}

const Features& features() {
    // A local static is initialised once, even when threads race here.
    static const Features detected = detect();
    return detected;
}

}  // namespace

bool hasCarrylessMultiply() { return features().carrylessMultiply; }

bool hasBmi2() { return features().bmi2; }

}  // namespace algorithm::processor
