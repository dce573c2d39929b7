// Built with the project's compile options and an FMA-capable -march: exits 0
// when a*b+c is rounded twice as written, 1 when the options let it be fused
// into one rounding or allow fast math, 77 (skipped) on a processor without
// FMA, where the probe could not run.
#include <cfloat>
#include <cstdio>

int main() {
#if defined(__FAST_MATH__)
  std::puts("built with fast math");
  return 1;
#endif
  if (FLT_EVAL_METHOD != 0) {
    std::puts("double expressions are evaluated in a wider type");
    return 1;
  }
  if (!__builtin_cpu_supports("fma")) {
    std::puts("this processor has no FMA; the probe cannot run");
    return 77;
  }
  // (1 + 2^-27)(1 - 2^-27) = 1 - 2^-54, which rounds to 1: minus 1 is 0 when
  // rounded as written, -2^-54 when fused.
  volatile double a = 1.0 + 0x1p-27;
  volatile double b = 1.0 - 0x1p-27;
  volatile double c = -1.0;
  const double x = a, y = b, z = c;
  const double result = x * y + z;
  std::printf("a*b+c = %a\n", result);
  return result == 0.0 ? 0 : 1;
}
