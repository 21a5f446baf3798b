// Stand-in for the sales program. Each run appends one record to
// "<path it was started as>.args": the argument count, then every argument
// between '[' and ']' on its own line.
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string record = std::string(argv[0]) + ".args";
    std::FILE* out = std::fopen(record.c_str(), "a");
    if (!out)
        return 1;
    std::fprintf(out, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "[%s]\n", argv[i]);
    std::fclose(out);
    return 0;
}
