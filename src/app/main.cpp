#include <cstdio>
int main() { std::puts("apuracao"); return 0; }
