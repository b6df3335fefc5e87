// Plays inputs through a fuzz target's entry points as the fuzzing engine does, without one:
//   zm_fuzz_replay TARGET FILE|FOLDER...
// Each file of a folder is one input, in the order of their names. A fault of the target ends
// the program as it ends a fuzz run (a failed check aborts; a sanitizer build reports); the
// name of the input at fault is the last one written.
#include "Replay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const ReplayTarget *targetNamed(const char *name)
{
    for (std::size_t i = 0; i < replayTargetCount; ++i) {
        if (std::strcmp(replayTargets[i].name, name) == 0)
            return &replayTargets[i];
    }
    return nullptr;
}

std::vector<fs::path> inputs(const fs::path &path)
{
    if (!fs::is_directory(path))
        return {path};
    std::vector<fs::path> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(path)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    const ReplayTarget *target = argc >= 3 ? targetNamed(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: zm_fuzz_replay TARGET FILE|FOLDER...\ntargets:");
        for (std::size_t i = 0; i < replayTargetCount; ++i)
            std::fprintf(stderr, " %s", replayTargets[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i) {
        if (!fs::exists(argv[i])) {
            std::fprintf(stderr, "%s: not found\n", argv[i]);
            return 2;
        }
        const std::vector<fs::path> found = inputs(argv[i]);
        files.insert(files.end(), found.begin(), found.end());
    }
    if (files.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    // The engine hands the target its own arguments; the target's own name stands for them.
    // (The toolkit's application object keeps them to the end of the process.)
    static int targetArgc = 1;
    static char **targetArgv = argv;
    if (target->initialize)
        target->initialize(&targetArgc, &targetArgv);
    for (const fs::path &file : files) {
        std::fprintf(stderr, "%s\n", file.c_str());
        // A buffer of the input's size exactly, so that a sanitizer build sees a read past it.
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        const std::streamsize size = in ? std::streamsize(in.tellg()) : -1;
        const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size > 0 ? size : 0]);
        if (size < 0 || !in.seekg(0) || !in.read(reinterpret_cast<char *>(data.get()), size)) {
            std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
            return 2;
        }
        target->testOneInput(data.get(), std::size_t(size));
    }
    std::printf("%s: %zu inputs played\n", target->name, files.size());
    return 0;
}
