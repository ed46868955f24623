// Stands in for the operator's music plug-in in the video tests: writes the
// arguments it got, each followed by a NUL byte, to "arguments" beside itself
// (through "arguments.part" and a rename, so a reader never sees half of it).
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
    const std::string self = argv[0];
    const std::string::size_type slash = self.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    const std::string target = folder + "/arguments";
    const std::string part = target + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) return 2;
    for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    if (std::fclose(out) != 0) return 2;
    return std::rename(part.c_str(), target.c_str()) == 0 ? 0 : 2;
}
