#pragma once

// Kernels marked with this get a version for each of these instruction sets,
// the best of which the loader picks for the processor; each lane still does
// the same float multiplies and adds in the same order. Not under the thread
// sanitizer: it cannot run the picking code before it has started.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define SONVIA_WIDE_VECTORS __attribute__((target_clones("default", "avx2", "avx512f")))
#else
#define SONVIA_WIDE_VECTORS
#endif
