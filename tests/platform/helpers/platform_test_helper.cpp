// A program that the platform tests start:
//   platform_test_helper argv <file> [arguments...]  writes the arguments it got to
//       <file>, each followed by a NUL byte (written to <file>.part, then renamed);
//   platform_test_helper lock <file>  takes the lock file and dies holding it.
#include <QLockFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::strcmp(argv[1], "argv") == 0) {
        const std::string target = argv[2];
        const std::string part = target + ".part";
        std::FILE* out = std::fopen(part.c_str(), "wb");
        if (!out) return 2;
        for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
        if (std::fclose(out) != 0) return 2;
        return std::rename(part.c_str(), target.c_str()) == 0 ? 0 : 2;
    }
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) {
        QLockFile lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.tryLock(0)) return 3;
        std::_Exit(0); // no unlock: the lock file stays behind, its holder dead
    }
    return 1;
}
