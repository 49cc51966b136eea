// ovrin-db: compiles, dumps and checks help databases of the reader.
#include <cstdio>

int main() {
  std::fputs("ovrin-db: not yet built\n", stderr);
  return 2;
}
