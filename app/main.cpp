#include <cstdio>

int main() {
    std::fputs("Quorvel cannot run yet: its main window is still being built.\n", stderr);
    return 1;
}
