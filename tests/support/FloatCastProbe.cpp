// Converts its argument to an int and prints the result. Built only in the sanitizer build,
// where a value beyond the int's range must stop the program before anything is printed.
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const double value = argc > 1 ? std::strtod(argv[1], nullptr) : 0.0;
    const int converted = static_cast<int>(value);
    std::printf("converted %d\n", converted);
    return 0;
}
