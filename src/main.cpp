// Placeholder until the terminal device is built.
#include <cstdio>

int main() {
  std::fputs("vrxapp: the terminal device is not built yet\n", stderr);
  return 2;
}
